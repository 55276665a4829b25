#pragma once

#include <string_view>

// TinyXML reads nested elements recursively, so a hostile document nested some ten thousand levels
// deep would exhaust the stack of the thread that parses it. Vault documents nest five levels and
// service replies two.
inline constexpr int MaxXmlNesting = 256;

// Whether elements in `text` nest deeper than MaxXmlNesting, tokenised as TinyXML does (comments,
// CDATA, quoted attribute values); where the two could differ this counts deeper, never shallower.
// Runs in one pass without building anything.
bool XmlNestsTooDeep(std::string_view text);
