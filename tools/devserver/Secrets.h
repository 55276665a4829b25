#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/SecureBytes.h"

// Small secrets of the service: random values, the stored form of a login hash and the key of the
// offline YubiKey copy.

// `bytes` random bytes from the operating system, as lower-case hexadecimal digits.
std::string RandomHex(std::size_t bytes);

// A fresh 256-bit key as its key text (64 lower-case hexadecimal digits), in a wiped buffer.
SecureString RandomKeyText();

// A random number below `bound` (bound > 0), from the operating system's generator.
std::size_t RandomBelow(std::size_t bound);

// What the service keeps of a login hash: PBKDF2-HMAC-SHA256 over the hash with the account's salt
// (hexadecimal), as hexadecimal digits. The login hash itself is never stored.
std::string LoginVerifier(std::string_view loginHash, std::string_view saltHex);

// Comparison whose time does not depend on where the texts differ.
bool SameSecret(std::string_view a, std::string_view b);

// The 15-character constant of the offline YubiKey key: the same setting the client's offline copy
// reads ("YubikeyOffline", see vault/YubikeyOffline.h).
std::string YubikeyConstant();

// "yubikeypasswordhash": the client's offline YubiKey key for the key's 12-character identity.
std::string YubikeyPasswordHash(const std::string& identity, const std::string& constant);
