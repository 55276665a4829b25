#pragma once

#include <string_view>

#include <wx/string.h>

#include "platform/SecureBytes.h"

// Texts that hold decrypted values come out of UTF-8 here, and are wiped, without leaving copies behind
// in buffers that are freed unwiped (the way into UTF-8 is Utf8Secret of crypto/Codings.h).

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points beyond
// U+10FFFF), the text that values are kept as.
bool IsValidUtf8(std::string_view bytes);

// The bytes that hexadecimal digits stand for, when they are UTF-8 (else the empty value): the
// URL-like values of the account data. A malformed digit string is reported as "ParseXml() hex2bin A
// failed", and the bytes decoded so far are used.
void HexToUtf8(std::string_view hexDigits, SecureString& text);

// Overwrites the characters in place, then empties the text.
void WipeText(wxString& text);

// The text of UTF-8 bytes; invalid UTF-8 gives the empty text and `valid` false.
wxString TextFromUtf8(std::string_view bytes, bool* valid = nullptr);
inline wxString TextFromUtf8(const SecureBytes& bytes)
{
    return TextFromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
