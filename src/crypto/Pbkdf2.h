#pragma once

#include <cstddef>
#include <cstdint>

// PBKDF2 with HMAC-SHA256 (RFC 8018): the HMAC's inner and outer states are computed once per
// derivation, and each round is two compressions of one block. Runs on the processor's SHA
// instructions when it has them, otherwise on portable code.

// Whether the SHA instructions are used: by default when the processor has them. Tests turn them off
// to check the portable code, and on again; turning them on where the processor lacks them changes
// nothing. Process-wide.
bool ShaInstructionsAvailable();
bool ShaInstructionsInUse();
void UseShaInstructions(bool use);

// `length` bytes derived from `secret` and `salt` with `rounds` rounds (0 is taken as 1) into `out`.
// Every intermediate value is wiped.
void Pbkdf2HmacSha256(const unsigned char* secret, std::size_t secretLength, const unsigned char* salt,
                      std::size_t saltLength, std::uint32_t rounds, unsigned char* out, std::size_t length);
