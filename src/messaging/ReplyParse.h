#pragma once

#include "messaging/XmlReply.h"

#include <wx/string.h>

#include <cstddef>

// A service reply holds a root element and a few rows; the vault travels inside an attribute.
inline constexpr std::size_t MaxReplyElements = 100000;

// Parses a service reply body (NUL-terminated UTF-8) into `reply`. True for a valid reply: a
// well-formed document whose root element is "korvatin" with an "rc" attribute and whose children
// are all elements. Otherwise false with `errorText` "XML parse error row=%d col=%d desc=%s" (row 1,
// column 1 and an empty description for a well-formed document that is not a valid reply). Rows are
// collected up to the first child that is not an element.
bool ParseXmlReply(const char* text, XmlReply& reply, wxString& errorText);
