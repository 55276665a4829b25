/*
 * Sends a service request in one or more attempts and passes the outcome on. Each attempt has a
 * fresh Http object, a request id and an entry in the shared RequestState, which a watchdog can
 * claim in order to close the handle. A complete body goes to the receive pool, which parses it
 * and answers the window; when the attempts run out, the failure reply leaves from here. Progress
 * replies are sent between reads of the body.
 */
#include "messaging/ThreadSend.h"

#include "messaging/Replies.h"
#include "net/Envelope.h"
#include "net/Http.h"

#include <atomic>

namespace
{
std::atomic<long> requestCounter{0};
} // namespace

ThreadSend::ThreadSend() : ThreadSend(Timing()) {}

ThreadSend::ThreadSend(Timing timing)
    : Threads("threadsend"), m_timing(timing), m_receive(std::make_unique<ThreadReceive>()),
      m_timeout(std::make_unique<ThreadTimeout>(m_state))
{
}

ThreadSend::~ThreadSend()
{
    // Transfers in flight are aborted so that the workers end promptly; the receive pool still
    // parses what was handed to it, then the watchdogs end.
    m_state.Stop();
    // The request workers post to both other pools, so they have to end before those pools are
    // destroyed.
    StopWorkers();
    m_receive.reset();
    m_timeout.reset();
}

long ThreadSend::NextRequestId()
{
    // The atomic increment gives concurrent workers different numbers, starting at 0.
    return requestCounter++;
}

long ThreadSend::WatchdogSeconds(long sendTimeout) const
{
    // "-1" keeps the process-wide send time-out, which then bounds the attempt as well.
    long seconds = sendTimeout != -1 ? sendTimeout : (Http::ProcessSendTimeoutMs() + 999) / 1000;
    // The division above rounds up: a process-wide 1500 ms counts as 2 seconds and, with the
    // default margin of 2, gives a 4-second watchdog.
    return seconds + m_timing.watchdogMarginSeconds;
}

bool ThreadSend::ProcessMsg(wxEVENT& request)
{
    wxString command = request.GetString("cmd");
    if (command == "exit")
        return false;

    long retries = LongOr(request, "_retries", 1);
    long sendTimeout = LongOr(request, "_sendtimeout", 30);
    long receiveTimeout = LongOr(request, "_rcvtimeout", 30);
    bool ping = LongOr(request, "_pingserver", 0) != 0;
    long readSize = LongOr(request, "_readsize", 0);
    wxString url = ServiceEndpoint();

    std::unique_ptr<Http> http;
    wxString stopText;
    int redirects = 0;
    // The count is of extra attempts: with "_retries" 1 the loop runs for 1 and 0, so twice unless
    // redirects add rounds. Stop() prevents a further round.
    for (long remaining = retries; remaining >= 0 && !m_state.Stopping();)
    {
        --remaining;
        http = std::make_unique<Http>();
        bool ready = true;
        if (sendTimeout != -1 &&
            !http->SetOption(HTTP_OPTION_PROCESS, HTTP_OPTION_SEND_TIMEOUT, sendTimeout * 1000))
            ready = false;
        if (receiveTimeout != -1 &&
            !http->SetOption(HTTP_OPTION_PROCESS, HTTP_OPTION_RECEIVE_TIMEOUT, receiveTimeout * 1000))
            ready = false;
        if (!ready || !http->Connect(url, ping))
            continue;

        http->AddQueryParam("reqid", wxString::Format("%ld", NextRequestId()));
        for (const auto& [key, value] : EnvelopeFields(request.Strings(), request.Longs()))
            http->AddParam(key, value);

        long handle = http->RootHandle();
        // The entry must exist before the watchdog is posted: Watch returns at once when it finds
        // none, and the attempt would run without a time limit.
        long cancelId = m_state.Begin(handle);
        wxEVENT watchdog(1);
        watchdog.SetLong("handle", handle);
        watchdog.SetLong("cancelid", cancelId);
        watchdog.SetLong("timeout", WatchdogSeconds(sendTimeout));
        m_timeout->Post(watchdog, "timeoutrequest");

        bool sent = http->Request("FORMPOST", "");
        // Finish removes the entry after a success too, so the watchdog covers Request alone and
        // cannot close the handle while the body is read.
        if (m_state.Finish(cancelId))
            continue; // the watchdog closed the root handle: the attempt timed out
        if (!sent && http->Permanent())
            break; // another attempt would meet the same refusal
        if (!sent)
        {
            if (!http->Location().empty())
            {
                // The count is tested before it is raised: the tenth redirect is still followed,
                // the eleventh ends the request.
                if (redirects == MaxRedirects)
                {
                    stopText = wxString::Format("Too many redirects location=%s", http->Location());
                    break;
                }
                ++redirects;
                ++remaining; // a redirect costs no attempt
                url = http->Location();
            }
            continue;
        }

        auto body = std::make_unique<SecureBytes>();
        if (!ReadBody(request, *http, readSize, *body))
        {
            if (http->Permanent())
                break;
            continue;
        }
        // The copy brings along the callback keys and the token, from which the receive worker
        // builds its reply.
        wxEVENT handover(request);
        handover.SetLong("__datavector", reinterpret_cast<long>(body.get()));
        // Ownership passes only once Post has accepted the message; until then the unique pointer
        // frees the body.
        if (m_receive->Post(handover, command))
            body.release(); // the receive worker frees it
        return true;
    }

    wxEVENT failure = NewReply(request);
    failure.SetLong("rc", 2);
    // Without any attempt, for instance after Stop(), `http` is null and the reply has code 0 and
    // an empty text. Too many redirects also give code 0, but with the stop text.
    failure.SetLong("errorcode", http && stopText.empty() ? http->ErrorCode() : 0);
    failure.SetString("errordesc", !stopText.empty() ? stopText : http ? http->ErrorText() : wxString());
    SendReply(request, failure, "_callbackdone");
    return true;
}

bool ThreadSend::ReadBody(wxEVENT& request, Http& http, long readSize, SecureBytes& body)
{
    std::size_t bytesRead = 0;
    // Without a positive read size a single call does the reading, and no progress is sent.
    if (readSize <= 0)
        return http.ReadBody(body, 0, bytesRead);
    do
    {
        if (!http.ReadBody(body, static_cast<std::size_t>(readSize), bytesRead))
            return false;
        request.SetLong("__bytesread", static_cast<long>(body.size()));
        // The read that yields 0 bytes ends the loop, but it reports progress first.
        SendProgress(request, http);
    } while (bytesRead != 0);
    return true;
}

void ThreadSend::SendProgress(wxEVENT& request, Http& http)
{
    if (!CanReply(request, "_callbackprogress"))
        return;
    // The length is queried once and kept in the request for later chunks; 0 stands for a length
    // that could not be read.
    if (!request.Longs().count("__bytestotal"))
    {
        long total = 0;
        if (!http.QueryResultLong(HTTP_QUERY_CONTENT_LENGTH, total))
            total = 0;
        request.SetLong("__bytestotal", total);
    }
    wxEVENT progress = NewReply(request);
    progress.SetLong("rc", 0);
    progress.SetLong("bytesread", request.GetLong("__bytesread"));
    progress.SetLong("bytestotal", request.GetLong("__bytestotal"));
    SendReply(request, progress, "_callbackprogress");
}
