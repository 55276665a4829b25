/*
 * Turns bytes into base64 and hexadecimal text and back, and brings secret text into wiped
 * buffers. Encoding goes through one template, whichever string type receives the characters.
 * Decoding base64 takes two steps: Base64DecodedLength gives the size, then Base64DecodeTo fills a
 * buffer the caller has already sized. The decoders differ on bad input: base64 reads it as 0,
 * hex2bin stops at it and LibraryHexDecode skips it. The tables are constant, so no call depends
 * on an earlier one.
 */
#include "crypto/Codings.h"

#include "ground/Diagnostics.h"

#include <algorithm>
#include <array>

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>

namespace
{
// A character's position here is its value in Base64Digit; the two must stay inverse, or encoded
// text no longer decodes to the same bytes.
const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of a base64 character; everything outside the alphabet, "=" included, counts as 0.
constexpr unsigned Base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return unsigned(c - 'A');
    if (c >= 'a' && c <= 'z')
        return unsigned(c - 'a') + 26;
    if (c >= '0' && c <= '9')
        return unsigned(c - '0') + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return 0;
}

// The same as a table: vault fields are random base64 text, on which the comparisons above would
// mispredict for nearly every character.
constexpr std::array<unsigned char, 256> MakeBase64Table()
{
    std::array<unsigned char, 256> table{};
    // An int counter, because an unsigned char would wrap from 255 to 0 and the loop would never
    // end.
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<unsigned char>(Base64Digit(static_cast<char>(c)));
    return table;
}
constexpr std::array<unsigned char, 256> base64Table = MakeBase64Table();

inline unsigned Base64Value(char c)
{
    // Where char is signed, a byte from 0x80 up would be a negative index without the cast.
    return base64Table[static_cast<unsigned char>(c)];
}

} // namespace

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

SecureString Utf8Secret(const wxString& text)
{
    wxScopedCharBuffer utf8 = text.utf8_str();
    // The length is passed along, so a zero byte inside the text does not cut the copy short.
    SecureString secret(utf8.data(), utf8.length());
    WipeBytes(utf8.data(), utf8.length());
    return secret;
}

namespace
{
template <typename Text> void AppendBase64To(std::string_view bytes, Text& text)
{
    // Sized once and written through a pointer: the exports encode megabytes at a time.
    const std::size_t start = text.size();
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters. The pointer below is
    // taken only afterwards, since resize may move the storage.
    text.resize(start + (bytes.size() + 2) / 3 * 4);
    char* out = text.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3)
    {
        // Each byte passes through unsigned char first; a sign-extended byte would set bits
        // belonging to its neighbours. "Man" is 0x4D616E, whose four 6-bit parts 19, 22, 5 and 46
        // give "TWFu".
        unsigned group = (unsigned(static_cast<unsigned char>(bytes[i])) << 16) |
                         (unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                         unsigned(static_cast<unsigned char>(bytes[i + 2]));
        *out++ = alphabet[(group >> 18) & 63];
        *out++ = alphabet[(group >> 12) & 63];
        *out++ = alphabet[(group >> 6) & 63];
        *out++ = alphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0)
    {
        // The absent bytes stay zero in the group: a lone "A" is 0x410000, giving 16, 16 and two
        // pads, "QQ==".
        unsigned group = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2)
            group |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        *out++ = alphabet[(group >> 18) & 63];
        *out++ = alphabet[(group >> 12) & 63];
        *out++ = rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        *out++ = '=';
    }
}
} // namespace

std::string Base64Encode(std::string_view bytes)
{
    std::string text;
    AppendBase64To(bytes, text);
    return text;
}

void AppendBase64(std::string_view bytes, SecureString& text)
{
    AppendBase64To(bytes, text);
}

void AppendBase64(std::string_view bytes, std::string& text)
{
    AppendBase64To(bytes, text);
}

std::size_t Base64DecodedLength(std::string_view text)
{
    const std::size_t length = text.size();
    std::size_t effective = length;
    // Only the last two characters are looked at. "QQ==" has 2 effective characters and gives 6 /
    // 4 = 1 byte, "QUI=" has 3 and gives 9 / 4 = 2.
    if (length > 0 && text[length - 1] == '=')
        effective = (length > 1 && text[length - 2] == '=') ? length - 2 : length - 1;
    return 3 * effective / 4;
}

void Base64DecodeTo(std::string_view text, unsigned char* out, std::size_t count)
{
    // Rounds down, so characters after the last whole group are not read. Six characters without
    // padding count as 4 bytes: one group gives 3, and the last loop sets the fourth to zero.
    const std::size_t groups = text.size() / 4;
    const auto groupValue = [&text](std::size_t group)
    {
        const char* in = text.data() + 4 * group;
        return (Base64Value(in[0]) << 18) | (Base64Value(in[1]) << 12) | (Base64Value(in[2]) << 6) |
               Base64Value(in[3]);
    };
    // Whole groups wanted whole, then at most one group wanted in part.
    const std::size_t whole = std::min(groups, count / 3);
    for (std::size_t group = 0; group < whole; ++group)
    {
        const unsigned value = groupValue(group);
        out[3 * group] = static_cast<unsigned char>(value >> 16);
        out[3 * group + 1] = static_cast<unsigned char>(value >> 8);
        out[3 * group + 2] = static_cast<unsigned char>(value);
    }
    std::size_t written = 3 * whole;
    // Reached when `count` is not a multiple of 3 and a group is left to supply the rest. For
    // "QQ==" and a count of 1, the value is 0x410000 and only its top byte, 0x41, is written.
    if (written < count && whole < groups)
    {
        const unsigned value = groupValue(whole);
        for (int shift = 16; shift >= 0 && written < count; shift -= 8)
            out[written++] = static_cast<unsigned char>(value >> shift);
    }
    // The bytes of a trailing partial group are counted but not decoded.
    for (; written < count; ++written)
        out[written] = 0;
}

SecureBytes Base64Decode(std::string_view text)
{
    SecureBytes bytes(Base64DecodedLength(text));
    Base64DecodeTo(text, bytes.data(), bytes.size());
    return bytes;
}

bool hex2bin(std::string_view hex, SecureBytes& bytes)
{
    bytes.clear();
    // The extra byte covers an odd length: "abc" needs 3 / 2 + 1 = 2 bytes, 0x0a and 0xbc, so the
    // loop never has to reallocate.
    bytes.reserve(hex.size() / 2 + 1);
    std::size_t position = 0;
    // An odd-length text reads as if a "0" stood in front.
    if (hex.size() % 2 != 0)
    {
        int low = HexValue(hex[0]);
        if (low < 0)
            return false;
        bytes.push_back(static_cast<unsigned char>(low));
        position = 1;
    }
    // An even number of digits remains here, because an odd first one was taken above; reading
    // position + 1 therefore stays inside the text.
    for (; position < hex.size(); position += 2)
    {
        int high = HexValue(hex[position]);
        int low = HexValue(hex[position + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}

SecureBytes LibraryHexDecode(std::string_view digits)
{
    SecureBytes bytes(digits.size() / 2);
    // The source owns the decoder and the decoder owns the sink, so neither is deleted here and
    // `sink` stays valid as long as `source` is in scope.
    CryptoPP::ArraySink* sink = new CryptoPP::ArraySink(bytes.data(), bytes.size());
    CryptoPP::StringSource source(reinterpret_cast<const CryptoPP::byte*>(digits.data()), digits.size(), true,
                                  new CryptoPP::HexDecoder(sink));
    // Skipped characters leave the buffer larger than needed; the sink's count cuts it to the
    // bytes really decoded.
    bytes.resize(static_cast<std::size_t>(sink->TotalPutLength()));
    return bytes;
}

std::string bin2hex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (char c : bytes)
    {
        // Unsigned, so that the shift gives an index from 0 to 15 for bytes from 0x80 up too.
        unsigned char b = static_cast<unsigned char>(c);
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0x0f]);
    }
    return hex;
}

wxString HexToText(std::string_view hexDigits)
{
    SecureBytes bytes;
    // A failure does not end the call: "4142zz" is reported and still gives "AB".
    if (!hex2bin(hexDigits, bytes))
        Error(false, "ParseXml() hex2bin A failed");
    return wxString::FromUTF8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
