#pragma once

#include <cstddef>

// Whole transfers on a file descriptor: the calls go on after a partial transfer or an interruption
// and stop at the end of the file or at the first error. The result is the count transferred; less
// than `length` tells the caller how far it got.
std::size_t ReadFully(int fd, unsigned char* bytes, std::size_t length);
std::size_t WriteFully(int fd, const unsigned char* bytes, std::size_t length);
