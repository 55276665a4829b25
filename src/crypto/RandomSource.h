#pragma once

#include <array>
#include <cstdint>

// Random numbers for initialisation vectors, drawn from a pool of 1000 numbers that is refilled from
// the operating system's secure generator. Main thread only.

// A number from 0 to 2^31 - 1. When the secure generator fails (reported), a number from a
// time-and-process seeded generator is returned and the next call tries the secure one again.
std::int32_t RandomInt();

// 16 IV bytes, each the low 8 bits of one RandomInt().
std::array<unsigned char, 16> MakeIv();
