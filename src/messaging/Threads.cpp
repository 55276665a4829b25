/*
 * Hands messages from any thread to a small group of worker threads. Post queues a copy, one of
 * the workers sharing the queue takes it in Entry, and the pool's virtual ProcessMsg handles it; a
 * false answer ends that worker. An exception from the handler becomes a failure reply and the
 * worker goes on. To end a pool, StopWorkers sends the workers their "exit" through the same queue
 * and joins them.
 */
#include "messaging/Threads.h"

#include "ground/Diagnostics.h"
#include "messaging/Replies.h"

#include <exception>

#include <atomic>

namespace
{
std::atomic<int> runningWorkers{0};

// How long a worker waits for a message before looking whether it is to end.
constexpr long ReceiveWaitMs = 1000;

// A message whose handling threw: reported, and its sender gets a failure reply instead of none.
void ReportFailedMessage(const wxString& worker, const wxEVENT& message, const wxString& what)
{
    try
    {
        wxString text = wxString::Format("The request failed in %s: %s", worker, what);
        Error(false, text);
        wxEVENT failure = NewReply(message);
        failure.SetLong("rc", 2);
        failure.SetLong("errorcode", 0);
        failure.SetString("errordesc", text);
        SendReply(message, failure, "_callbackdone");
    }
    catch (...)
    {
        // Out of memory even for the report: the worker still goes on.
    }
}
} // namespace

Thread::Thread(Threads* pool, const wxString& name)
    : wxThread(wxTHREAD_JOINABLE), m_name(name), m_queue(&pool->Queue()), m_pool(pool)
{
    if (!m_queue->IsOk())
        Error(false, "Could not create message queue");
    if (Create() != wxTHREAD_NO_ERROR)
    {
        Error(false, "Could not create thread");
        return;
    }
    // Counted before Run, because a quick worker may reach the decrement at the end of Entry
    // before Run returns here. If Run fails, Entry never runs and the count is taken back below.
    ++runningWorkers;
    if (Run() != wxTHREAD_NO_ERROR)
    {
        --runningWorkers;
        Error(false, "Could not run thread");
        return;
    }
    // Tells StopWorkers that there is a thread to join. It stays true after Entry has ended, since
    // an ended joinable thread still has to be waited for.
    m_running = true;
}

wxThread::ExitCode Thread::Entry()
{
    wxEVENT buffer(1);
    while (!TestDestroy())
    {
        wxMessageQueueError result = m_queue->ReceiveTimeout(ReceiveWaitMs, buffer);
        if (result != wxMSGQUEUE_NO_ERROR && result != wxMSGQUEUE_TIMEOUT)
            Error(false, "Message queue error received in thread");
        if (TestDestroy())
            break;
        // After a time-out the buffer still holds the previous message, which must not be handled
        // twice.
        if (result != wxMSGQUEUE_NO_ERROR)
            continue;
        bool keepRunning = true;
        try
        {
            keepRunning = ProcessMsg(buffer);
        }
        catch (const std::exception& failure)
        {
            ReportFailedMessage(m_name, buffer, wxString::FromUTF8(failure.what()));
        }
        catch (...)
        {
            ReportFailedMessage(m_name, buffer, "unknown exception");
        }
        if (!keepRunning)
            break;
    }
    --runningWorkers;
    return static_cast<ExitCode>(0);
}

bool Thread::ProcessMsg(wxEVENT& message)
{
    return m_pool->ProcessMsg(message);
}

bool Thread::Post(wxEVENT& message, const wxString& command)
{
    return m_pool->Post(message, command);
}

int Thread::Running()
{
    return runningWorkers.load();
}

Threads::Threads(const wxString& name) : m_name(name)
{
    if (!m_queue.IsOk())
        Error(false, "Could not create message queue");
    // The workers only call ProcessMsg for a posted message, and nothing can be posted before the
    // derived pool is complete.
    for (int index = 0; index < WorkerCount; ++index)
        m_workers[index] = std::make_unique<Thread>(this, wxString::Format("%s%d", name, index));
}

Threads::~Threads()
{
    StopWorkers();
}

bool Threads::Post(wxEVENT& message, const wxString& command)
{
    message.SetString("cmd", command);
    if (m_queue.Post(message) != wxMSGQUEUE_NO_ERROR)
    {
        Error(false, "Could not post message to message queue");
        return false;
    }
    return true;
}

bool Threads::ProcessMsg(wxEVENT&)
{
    // Ends the worker. A worker would also get this answer once the derived part of the pool is
    // destroyed.
    return false;
}

std::vector<wxString> Threads::WorkerNames() const
{
    std::vector<wxString> names;
    for (const auto& [index, worker] : m_workers)
        names.push_back(worker->Name());
    return names;
}

void Threads::StopWorkers()
{
    if (m_workers.empty())
        return;
    // The "exit" messages are all queued before the first wait, because either worker may take
    // either one. Messages queued earlier are still handled first. Clearing the map at the end
    // makes the second call, from the base destructor, do nothing.
    for (auto& [index, worker] : m_workers)
    {
        wxEVENT exit(1);
        worker->Post(exit, "exit");
    }
    for (auto& [index, worker] : m_workers)
        if (worker->IsRunning())
            worker->Wait();
    m_workers.clear();
}
