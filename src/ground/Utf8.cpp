/*
 * Converts text both ways; incoming bytes are cut before decoding, so "ab\0cd" gives "ab".
 */
#include "ground/Utf8.h"

std::string ToUtf8(const wxString& text)
{
    return text.utf8_string();
}

wxString FromUtf8(std::string_view bytes)
{
    std::size_t end = bytes.find('\0');
    if (end != std::string_view::npos)
        bytes = bytes.substr(0, end);
    return wxString::FromUTF8(bytes.data(), bytes.size());
}
