/*
 * Computes and checks one-time codes and converts their secrets to and from base32. VerifyTotp
 * tries neighbouring time steps through TotpCode, which turns a time into a counter for Hotp,
 * where the HMAC is cut down to decimal digits. These functions take the secret as raw bytes, so a
 * base32 secret has to pass through Base32Decode first. No state is kept between calls.
 */
#include "Totp.h"

#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>

std::string Hotp(std::string_view secret, std::uint64_t counter, int digits)
{
    unsigned char message[8];
    // Writes the counter big-endian, filling from the last byte: counter 258 ends in the bytes 1,
    // 2.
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
    // The offset is at most 15, so the last byte read is 18 of 0 to 19. Masking the top bit keeps
    // the value within 31 bits.
    const std::uint32_t binary = (std::uint32_t(mac[offset] & 0x7F) << 24) |
                                 (std::uint32_t(mac[offset + 1]) << 16) |
                                 (std::uint32_t(mac[offset + 2]) << 8) | std::uint32_t(mac[offset + 3]);
    // digits must be 1 to 9: ten to the ninth still fits in 32 bits, the next power does not.
    std::uint32_t modulus = 1;
    for (int i = 0; i < digits; ++i)
        modulus *= 10;
    std::string code = std::to_string(binary % modulus);
    // Restores leading zeros: a remainder of 1234 with 6 digits becomes "001234".
    return std::string(static_cast<std::size_t>(digits) - code.size(), '0') + code;
}

std::string TotpCode(std::string_view secret, std::int64_t unixSeconds, int digits)
{
    // Seconds 30 to 59 all give step 1; times before the epoch count as step 0.
    const std::int64_t step = unixSeconds < 0 ? 0 : unixSeconds / TotpStepSeconds;
    return Hotp(secret, static_cast<std::uint64_t>(step), digits);
}

bool VerifyTotp(std::string_view secret, std::string_view code, std::int64_t unixSeconds)
{
    if (code.size() != 6 || secret.empty())
        return false;
    for (int drift = -1; drift <= 1; ++drift)
    {
        const std::int64_t moment = unixSeconds + drift * TotpStepSeconds;
        // At 65 seconds the moments 35, 65 and 95 give steps 1, 2 and 3. Negative moments are
        // skipped, as TotpCode would turn them into step 0.
        if (moment >= 0 && TotpCode(secret, moment) == code)
            return true;
    }
    return false;
}

bool Base32Decode(std::string_view text, std::string& bytes)
{
    bytes.clear();
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text)
    {
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a';
        else if (c >= '2' && c <= '7')
            value = c - '2' + 26;
        else if (c == ' ' || c == '=')
            continue;
        else
            return false;
        // Old high bits may shift out, since fewer than 8 are still pending. "MY" gives 12 and 24,
        // so 408 in 10 bits; the top 8 are 102, or "f", and the last 2 are dropped.
        buffer = (buffer << 5) | static_cast<std::uint32_t>(value);
        bits += 5;
        if (bits >= 8)
        {
            bits -= 8;
            bytes += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return true;
}

std::string Base32Encode(std::string_view bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (unsigned char c : bytes)
    {
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 5)
        {
            bits -= 5;
            out += alphabet[(buffer >> bits) & 31];
        }
    }
    // Pads the last group with zero bits and adds no "=": "f" leaves 110, which becomes 11000, so
    // the result is "MY".
    if (bits > 0)
        out += alphabet[(buffer << (5 - bits)) & 31];
    return out;
}
