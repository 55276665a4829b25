#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Time-based one-time passwords (RFC 6238 over RFC 4226): HMAC-SHA-1, 30-second steps, 6 digits.
// Google Authenticator and the Mirelo application both produce these. `secret` is the raw key (see
// crypto/Base32.h for the form the applications are given it in).

constexpr std::int64_t TotpStepSeconds = 30;

// The RFC 4226 value for `counter`, as `digits` decimal digits with leading zeros.
std::string Hotp(std::string_view secret, std::uint64_t counter, int digits = 6);

// The code for the moment `unixSeconds`.
std::string TotpCode(std::string_view secret, std::int64_t unixSeconds, int digits = 6);

// True when `code` is the code of the step of `unixSeconds` or of the step before or after it.
bool VerifyTotp(std::string_view secret, std::string_view code, std::int64_t unixSeconds);
