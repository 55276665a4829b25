#pragma once

#include <string>

#include <wx/string.h>

// Host names of site addresses: international labels become their ASCII-compatible "xn--" form so the
// service stores an address every browser understands.

// The Punycode of `codePoints` (RFC 3492), basic code points kept as they are; false when the
// result would be longer than `maxLength` characters or the arithmetic would overflow.
bool PunycodeEncode(const std::u32string& codePoints, std::string& output, std::size_t maxLength = 256);

// The scheme of an address as typed, before "://" (leading blanks passed over); empty when there is none.
wxString GetUrlScheme(const wxString& url);

// Where the host stands in an address, by the URL rules of RFC 3986: after "scheme://" (or "//"; an
// address without either starts with its authority), after the user information up to the last "@",
// and up to the port's ":" or the first "/", "?", "#"; an IPv6 literal "[...]" is the host whole.
// One trailing dot is not part of it. An address with "://" after something that is no scheme has no
// host (length 0).
struct UrlHostPlace
{
    std::size_t m_start = 0;
    std::size_t m_length = 0;
    bool m_literal = false; // an IP literal in brackets
};
UrlHostPlace FindUrlHost(const wxString& url);

// The host text of an address (see FindUrlHost).
wxString GetUrlHost(const wxString& url);

// The address with every host label that holds characters beyond ASCII case-folded and rewritten as
// "xn--" and its Punycode; every other part of the address, and every ASCII label, stays as typed.
// A label that cannot be encoded stays as it was.
wxString IdnEncodeUrl(const wxString& url);
