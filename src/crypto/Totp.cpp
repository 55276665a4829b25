/*
 * Turns a secret and a counter into a decimal code with HMAC-SHA-1; the time functions divide Unix
 * seconds into 30-second steps, use the step as that counter, and check a code by recomputing it
 * for neighbouring steps.
 */
#include "crypto/Totp.h"

#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>

std::string Hotp(std::string_view secret, std::uint64_t counter, int digits)
{
    unsigned char message[8];
    // Big-endian: counter 1 gives seven zero bytes, then 1.
    for (int i = 7; i >= 0; --i)
    {
        message[i] = static_cast<unsigned char>(counter & 0xFF);
        counter >>= 8;
    }
    CryptoPP::HMAC<CryptoPP::SHA1> hmac(reinterpret_cast<const CryptoPP::byte*>(secret.data()),
                                        secret.size());
    CryptoPP::byte mac[CryptoPP::SHA1::DIGESTSIZE];
    hmac.CalculateDigest(mac, message, sizeof message);

    // Dynamic truncation: four bytes at the offset named by the low nibble of the last byte.
    const int offset = mac[sizeof mac - 1] & 0x0F;
    // The offset is at most 15, so the last index, 18, stays inside the 20-byte digest; masking
    // the top bit keeps the value below 2^31.
    const std::uint32_t binary = (std::uint32_t(mac[offset] & 0x7F) << 24) |
                                 (std::uint32_t(mac[offset + 1]) << 16) |
                                 (std::uint32_t(mac[offset + 2]) << 8) | std::uint32_t(mac[offset + 3]);
    std::uint32_t modulus = 1;
    for (int i = 0; i < digits; ++i)
        modulus *= 10;
    std::string code = std::to_string(binary % modulus);
    // Restores leading zeros: 5924 with six digits becomes "005924".
    return std::string(static_cast<std::size_t>(digits) - code.size(), '0') + code;
}

std::string TotpCode(std::string_view secret, std::int64_t unixSeconds, int digits)
{
    const std::int64_t step = unixSeconds < 0 ? 0 : unixSeconds / TotpStepSeconds;
    return Hotp(secret, static_cast<std::uint64_t>(step), digits);
}

bool VerifyTotp(std::string_view secret, std::string_view code, std::int64_t unixSeconds)
{
    if (code.size() != 6 || secret.empty())
        return false;
    for (int drift = -1; drift <= 1; ++drift)
    {
        // At second 10 the earlier moment is -20 and is skipped; TotpCode would clamp it to step 0
        // again.
        const std::int64_t moment = unixSeconds + drift * TotpStepSeconds;
        if (moment >= 0 && TotpCode(secret, moment) == code)
            return true;
    }
    return false;
}
