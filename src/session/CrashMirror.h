#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

// A copy of the diagnostic buffer in memory allocated up front, so that the crash handler can write
// it out from a signal handler without taking a lock or allocating. One thread changes it at a time
// (under the diagnostics' report lock); any thread may read it at any time. When it is full, the
// oldest entries give way: the last reports before a crash matter most.
class CrashMirror
{
  public:
    struct View
    {
        const char* data = nullptr;
        std::size_t length = 0;
    };

    // Allocates the two areas of `capacity` bytes each; later calls change nothing.
    void Reserve(std::size_t capacity);

    void Append(const std::string& entry);
    void Clear();

    // The entries as one text. Async-signal-safe.
    View Current() const;

  private:
    void Publish(std::size_t area, std::size_t length);

    std::unique_ptr<char[]> m_areas[2];
    std::size_t m_capacity = 0;
    std::deque<std::size_t> m_entryLengths;
    // The area in use in the top bit, the length of its text below: one atomic value, so a reader
    // never sees a length that belongs to the other area.
    std::atomic<std::uint64_t> m_published{0};
};
