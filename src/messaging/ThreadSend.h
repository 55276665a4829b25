#pragma once

#include "messaging/RequestState.h"
#include "messaging/ThreadReceive.h"
#include "messaging/ThreadTimeout.h"
#include "messaging/Threads.h"
#include "platform/SecureBytes.h"

#include <memory>

class Http;

// The request pool. Windows post service requests to it; a request worker sends each one with
// retries, a watchdog per attempt and the redirect rule, and hands the body to the receive pool.
// Constructing it starts all six workers (request, receive, time-out); deleting it stops them,
// aborting transfers still in flight.
//
// A window asks for work on the main thread:
//     wxEVENT request;
//     request.SetString("email", email);
//     request.SetCallback(this, ReceiverOpen, "brimelgetdataack");
//     pool.Post(request, "brimelgetdata");
// and gets exactly one final reply, a queued call of its handler bound for (wxEVT_BRIMEL, its id),
// provided it is still a live receiver then (see Receivers.h).
class ThreadSend : public Threads
{
  public:
    struct Timing
    {
        // Added to an attempt's send time-out to give its watchdog's time-out.
        long watchdogMarginSeconds = 2;
    };

    ThreadSend();
    explicit ThreadSend(Timing timing);
    ~ThreadSend() override;

    // One service request; false for "exit".
    bool ProcessMsg(wxEVENT& request) override;

    ThreadReceive& Receive() { return *m_receive; }
    ThreadTimeout& Timeout() { return *m_timeout; }
    RequestState& State() { return m_state; }

    // The process-wide request counter: each attempt's "reqid".
    static long NextRequestId();

    // Redirects followed free of charge for one request; one more ends it as a failure.
    static constexpr int MaxRedirects = 10;

  private:
    bool ReadBody(wxEVENT& request, Http& http, long readSize, SecureBytes& body);
    void SendProgress(wxEVENT& request, Http& http);
    long WatchdogSeconds(long sendTimeout) const;

    Timing m_timing;
    RequestState m_state;
    std::unique_ptr<ThreadReceive> m_receive;
    std::unique_ptr<ThreadTimeout> m_timeout;
};
