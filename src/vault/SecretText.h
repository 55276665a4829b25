#pragma once

#include <string_view>

#include <wx/string.h>

#include "platform/SecureBytes.h"

// Texts that hold decrypted values come out of UTF-8 here, and are wiped, without leaving copies behind
// in buffers that are freed unwiped (the way into UTF-8 is Utf8Secret of crypto/Codings.h).

// Overwrites the characters in place, then empties the text.
void WipeText(wxString& text);

// The text of UTF-8 bytes; invalid UTF-8 gives the empty text and `valid` false.
wxString TextFromUtf8(std::string_view bytes, bool* valid = nullptr);
inline wxString TextFromUtf8(const SecureBytes& bytes)
{
    return TextFromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
