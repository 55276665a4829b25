#include "messaging/RequestState.h"

#include "net/Http.h"

long RequestState::Begin(long handle)
{
    std::lock_guard<std::mutex> guard(m_lock);
    long cancelId = m_nextId++;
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
    auto found = m_table.find(cancelId);
    bool timedOut = found == m_table.end() || found->second.finished;
    // The attempt has ended: its entry goes, and a watchdog still waiting for it wakes and finds it gone.
    if (found != m_table.end())
        m_table.erase(found);
    m_changed.notify_all();
    return timedOut;
}

void RequestState::Watch(long cancelId, long handle, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The entry is looked up afresh after every wake-up: the attempt removes it when it ends.
    auto unfinished = [&]
    {
        auto found = m_table.find(cancelId);
        return found != m_table.end() && !found->second.finished ? &found->second : nullptr;
    };
    m_changed.wait_for(guard, timeout, [&] { return unfinished() == nullptr || m_stopping; });
    Entry* entry = unfinished();
    if (entry == nullptr)
        return;
    // The handle is closed under the lock: the attempt cannot finish and free it meanwhile.
    entry->finished = true;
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
