#pragma once

#include <chrono>

class SettingsStore;

// Locking for want of input: the setting (minutes without keyboard or mouse input in the program's
// windows; 0 never) and the clock that tells when that time has passed.
namespace IdleLock
{
inline constexpr long DefaultMinutes = 10;
// A day: a larger value is taken as this.
inline constexpr long MaxMinutes = 24 * 60;

// The setting "dblockidleminutes"; DefaultMinutes when it is missing or not a number in range.
long Minutes(const SettingsStore& settings);
// Stores `minutes` (clamped to 0..MaxMinutes); the caller saves the store.
void SetMinutes(SettingsStore& settings, long minutes);
} // namespace IdleLock

// Counts the time since the last input against a limit. The caller passes the time, so that the rule
// is the same for the window and for the tests.
class IdleClock
{
  public:
    using Clock = std::chrono::steady_clock;

    // The limit; zero or less: never due.
    void SetLimit(Clock::duration limit) { m_limit = limit; }
    Clock::duration Limit() const { return m_limit; }

    // Input arrived at `now`: the count starts again.
    void Input(Clock::time_point now) { m_lastInput = now; }

    // Whether the limit has passed since the last input.
    bool Due(Clock::time_point now) const;

  private:
    Clock::duration m_limit{};
    Clock::time_point m_lastInput = Clock::now();
};
