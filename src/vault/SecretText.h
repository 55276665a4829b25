#pragma once

#include <string_view>

#include <wx/string.h>

#include "platform/SecureBytes.h"

// Texts that hold decrypted values cross into and out of UTF-8 here without leaving copies behind in
// buffers that are freed unwiped.

// Overwrites the characters in place, then empties the text.
void WipeText(wxString& text);

// The UTF-8 bytes of `text` in a buffer that is wiped when freed.
SecureString SecureUtf8(const wxString& text);

// Appends the UTF-8 bytes of `text` to `out`.
void AppendUtf8(SecureString& out, const wxString& text);

// The text of UTF-8 bytes; invalid UTF-8 gives the empty text and `valid` false.
wxString TextFromUtf8(std::string_view bytes, bool* valid = nullptr);
inline wxString TextFromUtf8(const SecureBytes& bytes)
{
    return TextFromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
