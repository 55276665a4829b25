/*
 * Keeps the latest diagnostic text in one of two equal areas and publishes area and length as one
 * atomic value. Append fills the area in use until an entry no longer fits, then carries the
 * newest entries over to the other one. Reserve has to come first: while the capacity is zero,
 * Append drops its entry and Current gives an empty view.
 */
#include "session/CrashMirror.h"

#include <cstring>

namespace
{
constexpr std::uint64_t AreaBit = std::uint64_t{1} << 63;
}

void CrashMirror::Reserve(std::size_t capacity)
{
    if (m_capacity != 0)
        return;
    m_areas[0].reset(new char[capacity]);
    m_areas[1].reset(new char[capacity]);
    m_capacity = capacity;
}

void CrashMirror::Append(const std::string& entry)
{
    const std::size_t size = entry.size();
    if (size == 0 || size > m_capacity)
        return;
    const std::uint64_t published = m_published.load(std::memory_order_acquire);
    const std::size_t area = (published & AreaBit) ? 1 : 0;
    const std::size_t length = static_cast<std::size_t>(published & ~AreaBit);
    if (length + size <= m_capacity)
    {
        // Bytes below the published length never change, so a reader sees whole entries only.
        std::memcpy(m_areas[area].get() + length, entry.data(), size);
        m_entryLengths.push_back(size);
        Publish(area, length + size);
        return;
    }
    // Full: the newest entries that fill half of the capacity move to the other area with the new one.
    std::size_t dropped = 0;
    std::size_t kept = length;
    // Whole entries go from the front until the rest and the new one fit in half the capacity.
    // With capacity 100, entries of 40, 30 and 25 and a new one of 10, the 40 and 30 go and 25 +
    // 10 = 35 bytes are published.
    while (!m_entryLengths.empty() && kept + size > m_capacity / 2)
    {
        dropped += m_entryLengths.front();
        kept -= m_entryLengths.front();
        m_entryLengths.pop_front();
    }
    const std::size_t other = 1 - area;
    std::memcpy(m_areas[other].get(), m_areas[area].get() + dropped, kept);
    std::memcpy(m_areas[other].get() + kept, entry.data(), size);
    m_entryLengths.push_back(size);
    Publish(other, kept + size);
}

void CrashMirror::Clear()
{
    m_entryLengths.clear();
    const std::uint64_t published = m_published.load(std::memory_order_acquire);
    Publish((published & AreaBit) ? 1 : 0, 0);
}

CrashMirror::View CrashMirror::Current() const
{
    const std::uint64_t published = m_published.load(std::memory_order_acquire);
    if (m_capacity == 0)
        return View();
    View view;
    view.data = m_areas[(published & AreaBit) ? 1 : 0].get();
    view.length = static_cast<std::size_t>(published & ~AreaBit);
    return view;
}

void CrashMirror::Publish(std::size_t area, std::size_t length)
{
    // The release store follows the copying of the bytes and pairs with the acquire load in
    // Current.
    m_published.store((area ? AreaBit : 0) | length, std::memory_order_release);
}
