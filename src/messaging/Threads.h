#pragma once

#include "messaging/Event.h"

#include <wx/msgqueue.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <map>
#include <memory>

class Threads;

// One pool's queue: parameter sets copied in and out, oldest first.
using MessageQueue = wxMessageQueue<wxEVENT>;

// A worker of a pool: takes messages from the pool's queue in turn with its sibling and hands each
// to the pool's handler, until the handler answers "stop" (for "exit").
class Thread : public wxThread
{
  public:
    // Creates and starts the worker; failures are reported and leave it not running.
    Thread(Threads* pool, const wxString& name);

    const wxString& Name() const { return m_name; }
    bool IsRunning() const { return m_running; }

    bool ProcessMsg(wxEVENT& message);
    // As Threads::Post, on the pool's queue.
    bool Post(wxEVENT& message, const wxString& command);

    // Workers started and not yet ended, in the whole process.
    static int Running();

  protected:
    void OnExit() override {}
    ExitCode Entry() override;

  private:
    wxString m_name;
    MessageQueue* m_queue;
    Threads* m_pool;
    bool m_running = false;
};

// A pool of two workers sharing one queue. Derived pools handle messages in ProcessMsg and must
// call StopWorkers() first thing in their destructor, while their handler still exists.
class Threads
{
  public:
    Threads(const wxString& name);
    virtual ~Threads();
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;

    // Writes `command` into the sender's "cmd", then queues a copy and returns at once. False (after
    // a report) when the message could not be queued.
    bool Post(wxEVENT& message, const wxString& command);

    // Handles one message on a worker's thread; false ends that worker.
    virtual bool ProcessMsg(wxEVENT& message);

    const wxString& Name() const { return m_name; }
    MessageQueue& Queue() { return m_queue; }
    // Names of the workers, in index order.
    std::vector<wxString> WorkerNames() const;

    static constexpr int WorkerCount = 2;

  protected:
    // Posts one "exit" per worker, waits until every worker has ended and deletes them.
    void StopWorkers();

  private:
    wxString m_name;
    MessageQueue m_queue;
    std::map<int, std::unique_ptr<Thread>> m_workers;
};
