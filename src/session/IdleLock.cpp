/*
 * Keeps the idle limit as decimal text in the settings: reading replaces a bad or out-of-range
 * value with the default, whereas storing clamps it.
 */
#include "session/IdleLock.h"

#include "session/SettingsStore.h"

namespace
{
const wxString MinutesKey("dblockidleminutes");
} // namespace

namespace IdleLock
{
long Minutes(const SettingsStore& settings)
{
    if (!settings.Has(MinutesKey))
        return DefaultMinutes;
    long minutes = 0;
    const wxString text = settings.GetFirst(MinutesKey);
    if (!text.ToLong(&minutes) || minutes < 0 || minutes > MaxMinutes)
        return DefaultMinutes;
    return minutes;
}

void SetMinutes(SettingsStore& settings, long minutes)
{
    minutes = minutes < 0 ? 0 : (minutes > MaxMinutes ? MaxMinutes : minutes);
    settings.Replace(MinutesKey, wxString::Format("%ld", minutes));
}
} // namespace IdleLock

bool IdleClock::Due(Clock::time_point now) const
{
    // Reaching the limit exactly already counts: with ten minutes set, the lock is due at 10:00.
    return m_limit > Clock::duration::zero() && now - m_lastInput >= m_limit;
}
