#pragma once

#include <mutex>

// What `read` returns, read while `lock` is held: the servers of the tests record from their own
// threads and the tests read from theirs.
template <typename Read> auto UnderLock(std::mutex& lock, Read read)
{
    std::lock_guard<std::mutex> guard(lock);
    return read();
}
