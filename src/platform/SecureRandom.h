#pragma once

#include <cstddef>

// Fills `size` bytes with output of the kernel's cryptographically secure generator (getrandom(2)).
// False when the generator cannot deliver; the buffer content is then unspecified.
bool FillSecureRandom(unsigned char* buffer, std::size_t size);
