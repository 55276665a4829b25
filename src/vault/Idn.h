#pragma once

#include <string>

#include <wx/string.h>

// Host names of site addresses: international labels become their ASCII-compatible "xn--" form so the
// service stores an address every browser understands.

// The Punycode of `codePoints` (RFC 3492), basic code points kept as they are; false when the
// result would be longer than `maxLength` characters or the arithmetic would overflow.
bool PunycodeEncode(const std::u32string& codePoints, std::string& output, std::size_t maxLength = 256);

// The host of an address: without scheme, path and port, and without one trailing dot.
wxString GetUrlHost(const wxString& url);

// The address with every host label that holds anything but ASCII letters, digits and hyphens
// rewritten as "xn--" and its Punycode; a label that cannot be encoded stays as it was.
wxString IdnEncodeUrl(const wxString& url);
