#pragma once

#include <string_view>

#include <wx/string.h>

#include "platform/SecureBytes.h"

// Texts that hold decrypted values come out of UTF-8 here, and are wiped, without leaving copies behind
// in buffers that are freed unwiped (the way into UTF-8 is Utf8Secret of crypto/Codings.h).

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points beyond
// U+10FFFF): the common case of ReadToolkitUtf8, where the bytes are kept as they are.
bool IsValidUtf8(std::string_view bytes);

// Values are read the way the toolkit's UTF-8 decoding has always read them, so that an export writes
// what it wrote before: a lead byte C2 to F4 and its continuation bytes make a character, overlong
// three- and four-byte forms and encoded surrogates included; a character past U+10FFFF, or anything
// else, makes the whole value unreadable. True when `bytes` read so; `text` then holds them with every
// overlong form shortened (for well-formed UTF-8, the bytes themselves).
bool ReadToolkitUtf8(std::string_view bytes, SecureString& text);

// `text` read with ReadToolkitUtf8 in place: unchanged when well-formed, emptied when unreadable.
// False when emptied.
bool KeepToolkitUtf8(SecureString& text);

// The bytes that hexadecimal digits stand for, read by KeepToolkitUtf8: the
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
