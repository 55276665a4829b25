#pragma once

#include <string>
#include <string_view>

#include <wx/string.h>

// Text crosses every edge of the program (files, the service, the crypto code) as UTF-8 bytes.

// The text as UTF-8 bytes.
std::string ToUtf8(const wxString& text);

// The bytes up to the first zero byte, read as UTF-8. Bytes that are not valid UTF-8 give the empty
// string.
wxString FromUtf8(std::string_view bytes);
