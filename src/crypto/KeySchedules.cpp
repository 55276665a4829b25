/*
 * Keeps expanded CRijndael engines in eight slots, so a key that comes back costs a comparison and
 * a copy instead of an expansion. LoadKeySchedule looks for the key, expands it into the slot used
 * longest ago when it is absent, and copies the result into the caller's engine. One process-wide
 * Schedules object holds the slots and a use counter, both guarded by its lock.
 */
#include "crypto/KeySchedules.h"

#include "platform/SecureBytes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

namespace
{
// A vault key and a handful of shared-folder keys; more keys only cost a new expansion.
constexpr std::size_t Slots = 8;
constexpr int MaxKeyLength = 32;

struct Slot
{
    unsigned char m_key[MaxKeyLength] = {};
    int m_keyLength = 0; // 0: empty
    std::uint64_t m_lastUse = 0;
    std::unique_ptr<CRijndael> m_engine; // wipes its schedules when replaced or freed

    // The length goes first, so a 16-byte key does not match a 32-byte one that begins with the
    // same bytes. The differences are gathered without an early exit, so the time does not tell
    // how many bytes agree.
    bool Holds(const unsigned char* key, int keyLength) const
    {
        if (keyLength != m_keyLength)
            return false;
        unsigned char difference = 0;
        for (int i = 0; i < keyLength; ++i)
            difference |= static_cast<unsigned char>(m_key[i] ^ key[i]);
        return difference == 0;
    }

    void Clear()
    {
        WipeBytes(m_key, sizeof m_key);
        m_keyLength = 0;
        m_engine.reset();
    }
};

struct Schedules
{
    std::mutex m_lock;
    std::array<Slot, Slots> m_slots;
    std::uint64_t m_uses = 0;

    ~Schedules()
    {
        for (Slot& slot : m_slots)
            slot.Clear();
    }
};

Schedules& TheSchedules()
{
    static Schedules schedules;
    return schedules;
}
} // namespace

void LoadKeySchedule(CRijndael& engine, const unsigned char* key, const unsigned char* chain, int keyLength)
{
    if (key == nullptr || (keyLength != 16 && keyLength != 24 && keyLength != 32))
    {
        engine.SetKey(key, chain, keyLength);
        return;
    }
    Schedules& schedules = TheSchedules();
    const std::lock_guard<std::mutex> lock(schedules.m_lock);
    Slot* chosen = nullptr;
    for (Slot& slot : schedules.m_slots)
    {
        if (slot.Holds(key, keyLength))
        {
            chosen = &slot;
            break;
        }
    }
    if (chosen == nullptr)
    {
        // Unused slots have m_lastUse 0 and go first. After uses 1 to 8, with slot 0 used again as
        // 9, a ninth key takes slot 1.
        chosen = &schedules.m_slots[0];
        for (Slot& slot : schedules.m_slots)
            if (slot.m_lastUse < chosen->m_lastUse)
                chosen = &slot;
        // Emptied first and given its length last: if the expansion throws, the slot stays empty.
        chosen->Clear();
        auto expanded = std::make_unique<CRijndael>();
        expanded->SetKey(key, nullptr, keyLength);
        chosen->m_engine = std::move(expanded);
        std::copy(key, key + keyLength, chosen->m_key);
        chosen->m_keyLength = keyLength;
    }
    chosen->m_lastUse = ++schedules.m_uses;
    // Copied under the lock, since another thread could otherwise clear this slot meanwhile.
    engine.CopyKey(*chosen->m_engine, chain);
}

void ForgetKeySchedules()
{
    Schedules& schedules = TheSchedules();
    const std::lock_guard<std::mutex> lock(schedules.m_lock);
    for (Slot& slot : schedules.m_slots)
        slot.Clear();
}

std::size_t KeptKeySchedules()
{
    Schedules& schedules = TheSchedules();
    const std::lock_guard<std::mutex> lock(schedules.m_lock);
    return static_cast<std::size_t>(std::count_if(schedules.m_slots.begin(), schedules.m_slots.end(),
                                                  [](const Slot& slot) { return slot.m_keyLength != 0; }));
}
