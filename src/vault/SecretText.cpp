/*
 * Converts decrypted values between raw bytes, UTF-8 and wxString while keeping the working copies
 * in wiping buffers. KeepToolkitUtf8 first tries the quick IsValidUtf8 and falls back to the more
 * lenient ReadToolkitUtf8, which rewrites the text; HexToUtf8 puts hex decoding in front of that.
 * TextFromUtf8 makes the wxString, and WipeText clears one after use.
 */
#include "vault/SecretText.h"

#include "crypto/Codings.h"
#include "ground/Diagnostics.h"

#include <wx/strconv.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <utf8.h>

bool IsValidUtf8(std::string_view bytes)
{
    // Most values are ASCII: eight bytes at a time up to the first byte above 0x7F, which starts a
    // character, and the full check from there.
    std::size_t position = 0;
    for (; position + 8 <= bytes.size(); position += 8)
    {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + position, sizeof word);
        // The mask picks the top bit of each of the eight bytes, so the test does not depend on
        // byte order. memcpy avoids an unaligned read.
        if (word & 0x8080808080808080ull)
            break;
    }
    // Finds the exact first non-ASCII byte within the block that stopped the loop, or finishes a
    // tail shorter than eight bytes.
    while (position < bytes.size() && static_cast<unsigned char>(bytes[position]) < 0x80)
        ++position;
    return utf8::is_valid(bytes.begin() + static_cast<std::ptrdiff_t>(position), bytes.end());
}

bool ReadToolkitUtf8(std::string_view bytes, SecureString& text)
{
    text.clear();
    std::size_t position = 0;
    while (position < bytes.size())
    {
        const auto lead = static_cast<unsigned char>(bytes[position]);
        if (lead < 0x80)
        {
            text.push_back(static_cast<char>(lead));
            ++position;
            continue;
        }
        // Length 0 marks bytes that cannot start a character: stray continuation bytes 80 to BF,
        // C0 and C1, and F5 upwards.
        const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0 || bytes.size() - position < length)
            return false;
        // Keeps the payload bits of the lead byte; each continuation byte adds six more. E2 82 AC
        // gives 2, then 0x82, then 0x20AC.
        std::uint32_t code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (std::size_t i = 1; i < length; ++i)
        {
            const auto next = static_cast<unsigned char>(bytes[position + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // F4 90 80 80, for instance, decodes to 0x110000 and is refused.
        if (code > 0x10FFFF)
            return false;
        // The shortest form; a surrogate is written as the three bytes it was read from.
        if (code < 0x80)
        {
            // Reached by overlong forms: E0 81 81 decodes to 0x41 and is written as the single
            // byte "A".
            text.push_back(static_cast<char>(code));
        }
        else if (code < 0x800)
        {
            text.push_back(static_cast<char>(0xC0 | (code >> 6)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            text.push_back(static_cast<char>(0xE0 | (code >> 12)));
            text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else
        {
            text.push_back(static_cast<char>(0xF0 | (code >> 18)));
            text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        position += length;
    }
    return true;
}

bool KeepToolkitUtf8(SecureString& text)
{
    if (IsValidUtf8(std::string_view(text.data(), text.size())))
        return true;
    SecureString read;
    // The result needs a string of its own, because ReadToolkitUtf8 clears its output before
    // reading and `text` is the input.
    const bool readable = ReadToolkitUtf8(std::string_view(text.data(), text.size()), read);
    text.swap(read);
    // A failed read leaves the characters before the bad one in the output; they must not pass for
    // the value.
    if (!readable)
        text.clear();
    return readable;
}

void HexToUtf8(std::string_view hexDigits, SecureString& text)
{
    SecureBytes bytes;
    if (!hex2bin(hexDigits, bytes))
        Error(false, "ParseXml() hex2bin A failed");
    text.assign(bytes.begin(), bytes.end());
    KeepToolkitUtf8(text);
}

void WipeText(wxString& text)
{
    // Overwriting has to come before clear(), which by itself need not erase the characters in the
    // buffer.
    for (wxString::iterator it = text.begin(); it != text.end(); ++it)
        *it = wxUniChar(0);
    text.clear();
}

wxString TextFromUtf8(std::string_view bytes, bool* valid)
{
    if (valid)
        *valid = true;
    if (bytes.empty())
        return wxString();
    // The first call only measures. With the source length given, no terminator is needed or
    // counted, so zero bytes inside the value survive.
    const std::size_t needed = wxConvUTF8.ToWChar(nullptr, 0, bytes.data(), bytes.size());
    if (needed == wxCONV_FAILED)
    {
        if (valid)
            *valid = false;
        return wxString();
    }
    // The wide copy is wiped when freed; the text itself is the only copy left.
    std::vector<wchar_t, ZeroingAllocator<wchar_t>> wide(needed + 1, 0);
    wxConvUTF8.ToWChar(wide.data(), needed, bytes.data(), bytes.size());
    return wxString(wide.data(), needed);
}
