#include "session/IdleLock.h"

bool IdleClock::Due(Clock::time_point now) const
{
    // Reaching the limit exactly already counts: with ten minutes set, the lock is due at 10:00.
    return m_limit > Clock::duration::zero() && now - m_lastInput >= m_limit;
}
