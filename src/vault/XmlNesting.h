#pragma once

#include <cstddef>
#include <string_view>

#include "platform/SecureBytes.h"

// TinyXML reads nested elements recursively, so a hostile document nested some ten thousand levels
// deep would exhaust the stack of the thread that parses it. Vault documents nest five levels and
// service replies two.
inline constexpr int MaxXmlNesting = 256;

struct XmlShape
{
    bool tooDeep = false;     // nests deeper than MaxXmlNesting; the scan stops there
    std::size_t elements = 0; // start tags seen up to where the scan stopped
};

// One pass over `text` without building anything, tokenised as TinyXML does (comments, CDATA,
// quoted attribute values); where the two could differ this counts deeper, never shallower.
XmlShape ScanXmlShape(std::string_view text);

// Whether elements in `text` nest deeper than MaxXmlNesting, tokenised as TinyXML does (comments,
// CDATA, quoted attribute values); where the two could differ this counts deeper, never shallower.
// Runs in one pass without building anything.
bool XmlNestsTooDeep(std::string_view text);

// TinyXML steps over a UTF-8 sequence by the length its lead byte announces, even where the text ends
// inside the sequence, and then reads up to three bytes past the terminating zero. The text to hand
// to TinyXML: `text` followed by enough zeros that such a step still lands on one.
SecureString TinyXmlText(std::string_view text);
