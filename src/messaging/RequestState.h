#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

// The request-state table shared by the request workers and the watchdogs: one entry per request
// attempt, "finished" once either the attempt or its watchdog has claimed it. Whoever claims it
// first decides: the watchdog closes the attempt's root handle, the attempt counts as timed out.
// An entry lives from the attempt's start to its end, so the table holds only attempts in flight.
class RequestState
{
  public:
    // Adds an unfinished entry for an attempt whose root handle is `handle` and returns its cancel
    // id (a number never given before). After Stop() the entry is claimed and the handle closed at once.
    long Begin(long handle);

    // Ends the attempt and removes its entry; true when its watchdog (or Stop) had claimed it
    // already, that is, when the attempt timed out.
    bool Finish(long cancelId);

    // The watchdog of one attempt: waits until the attempt finishes, `timeout` passes or Stop() is
    // called; when the attempt is still unfinished then, claims it and closes `handle`.
    void Watch(long cancelId, long handle, std::chrono::milliseconds timeout);

    // Claims every unfinished entry and closes its handle, so that blocked attempts end promptly,
    // and wakes every watchdog. Later attempts are aborted as they begin.
    void Stop();
    bool Stopping() const;

    // Attempts in flight.
    std::size_t Size() const;

  private:
    struct Entry
    {
        bool finished = false;
        long handle = 0;
    };

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<long, Entry> m_table;
    long m_nextId = 0;
    bool m_stopping = false;
};
