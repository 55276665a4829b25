#include "messaging/RequestState.h"

#include "net/Http.h"

long RequestState::Begin(long handle)
{
    std::lock_guard<std::mutex> guard(m_lock);
    long cancelId = static_cast<long>(m_table.size());
    Entry& entry = m_table[cancelId];
    entry.handle = handle;
    if (m_stopping)
    {
        entry.finished = true;
        if (handle)
            Http::CloseRootHandle(handle);
    }
    return cancelId;
}

bool RequestState::Finish(long cancelId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Entry& entry = m_table[cancelId];
    bool timedOut = entry.finished;
    entry.finished = true;
    entry.handle = 0;
    m_changed.notify_all();
    return timedOut;
}

void RequestState::Watch(long cancelId, long handle, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> guard(m_lock);
    auto found = m_table.find(cancelId);
    if (found == m_table.end())
        return;
    // Entries are never removed, so the reference stays valid while the lock is released.
    Entry& entry = found->second;
    m_changed.wait_for(guard, timeout, [&] { return entry.finished || m_stopping; });
    if (entry.finished)
        return;
    // The handle is closed under the lock: the attempt cannot finish and free it meanwhile.
    entry.finished = true;
    if (handle)
        Http::CloseRootHandle(handle);
}

void RequestState::Stop()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopping = true;
    for (auto& [cancelId, entry] : m_table)
    {
        if (!entry.finished)
        {
            entry.finished = true;
            if (entry.handle)
                Http::CloseRootHandle(entry.handle);
        }
    }
    m_changed.notify_all();
}

bool RequestState::Stopping() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stopping;
}

std::size_t RequestState::Size() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_table.size();
}
