#pragma once

#include <atomic>

// Whether the cipher code runs on a processor feature (the AES or the SHA instructions): on where the
// processor has the feature, and switchable off so that tests can run the portable code as well.
class InstructionChoice
{
  public:
    explicit InstructionChoice(bool available) : m_available(available), m_inUse(available) {}

    bool Available() const { return m_available; }
    bool InUse() const { return m_inUse.load(std::memory_order_relaxed); }
    // Turning the feature on has no effect where the processor lacks it.
    void Use(bool use) { m_inUse.store(use && m_available); }

  private:
    const bool m_available;
    std::atomic<bool> m_inUse;
};
