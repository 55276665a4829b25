#pragma once

#include <cstddef>
#include <cstdint>

// The SHA-256 compression function (FIPS 180-4) on whole 64-byte blocks, in portable code and on the
// processor's SHA instructions (x86 SHA-NI), with the inner loop of PBKDF2-HMAC-SHA256 built on it.
// A state is the eight working words a to h. The instruction versions are only to be called when
// ProcessorHasShaInstructions() holds; elsewhere they do nothing.

bool ProcessorHasShaInstructions();

void Sha256CompressPortable(std::uint32_t* state, const unsigned char* block);
void Sha256CompressInstructions(std::uint32_t* state, const unsigned char* block);

// `count` further rounds of one PBKDF2 block: each takes u = HMAC(u) of the 32 bytes of u, from the
// HMAC's `inner` and `outer` states (its key block compressed once), and xors u into `t`.
void Pbkdf2RoundsPortable(const std::uint32_t* inner, const std::uint32_t* outer, std::uint32_t* u,
                          std::uint32_t* t, std::uint64_t count);
void Pbkdf2RoundsInstructions(const std::uint32_t* inner, const std::uint32_t* outer, std::uint32_t* u,
                              std::uint32_t* t, std::uint64_t count);
