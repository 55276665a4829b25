#include "crypto/RandomSource.h"

#include "ground/Diagnostics.h"
#include "platform/SecureRandom.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include <unistd.h>

namespace
{
const std::size_t poolSize = 1000;
std::int32_t pool[poolSize];
std::size_t position = poolSize;
// Meant for the main thread; the lock keeps a stray caller on another thread from tearing the pool.
std::mutex poolLock;

// Used only while the kernel's generator fails: a generator seeded from process, thread and clocks.
std::int32_t FallbackNumber()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::seed_seq seed{static_cast<std::uint32_t>(getpid()),
                       static_cast<std::uint32_t>(std::hash<std::thread::id>()(std::this_thread::get_id())),
                       static_cast<std::uint32_t>(now), static_cast<std::uint32_t>(now >> 32),
                       static_cast<std::uint32_t>(ticks)};
    std::mt19937 generator(seed);
    return static_cast<std::int32_t>(generator() & 0x7fffffff);
}

// The next number of the pool; the caller holds the lock.
std::int32_t Draw()
{
    if (position >= poolSize)
    {
        unsigned char bytes[poolSize * sizeof(std::int32_t)];
        if (!FillSecureRandom(bytes, sizeof bytes))
        {
            Error(false, "RandomInt() secure random failed");
            return FallbackNumber();
        }
        std::memcpy(pool, bytes, sizeof bytes);
        position = 0;
    }
    // Masked rather than the absolute value, which has no positive form for the smallest number.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(pool[position++]) & 0x7fffffffu);
}
} // namespace

std::int32_t RandomInt()
{
    const std::lock_guard<std::mutex> guard(poolLock);
    return Draw();
}

// One lock for the sixteen numbers: exports draw an IV for every value.
std::array<unsigned char, 16> MakeIv()
{
    const std::lock_guard<std::mutex> guard(poolLock);
    std::array<unsigned char, 16> iv;
    for (unsigned char& byte : iv)
        byte = static_cast<unsigned char>(Draw() & 0xff);
    return iv;
}
