/*
 * Converts between bytes and base32 text by shifting input into a 32-bit buffer and taking output
 * from its highest unread bits.
 */
#include "crypto/Base32.h"

#include <cstdint>

bool Base32Decode(std::string_view text, std::string& bytes)
{
    // A rejected text leaves the bytes decoded before the bad character; `text` must not view
    // `bytes`.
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
        // Bits already used may shift out the top; at most 7 + 5 = 12 are unread.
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
    // Zero bits fill the last group: byte 0x66 leaves 110, which becomes 11000, or 24, "Y".
    if (bits > 0)
        out += alphabet[(buffer << (5 - bits)) & 31];
    return out;
}
