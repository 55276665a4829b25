#pragma once

#include "messaging/RequestState.h"
#include "messaging/Threads.h"

// The time-out pool: one watchdog per request attempt, which closes the attempt's root handle when
// the attempt has not finished in time.
class ThreadTimeout : public Threads
{
  public:
    explicit ThreadTimeout(RequestState& state);
    ~ThreadTimeout() override;

    // "timeoutrequest" with "handle", "cancelid" and "timeout" (seconds); false for "exit".
    bool ProcessMsg(wxEVENT& message) override;

  private:
    RequestState& m_state;
};
