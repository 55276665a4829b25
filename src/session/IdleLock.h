#pragma once

#include <chrono>

// Locking for want of input (the minutes are the setting Setting::LockIdleMinutes): counts the time
// since the last input against a limit. The caller passes the time, so that the rule is the same for
// the window and for the tests.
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
