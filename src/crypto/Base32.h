#pragma once

#include <string>
#include <string_view>

// RFC 4648 base32, the form an authenticator application is given its secret in.

// Blanks and "=" are ignored, letters are read in either case, and bits left over after the last
// whole byte are dropped. False at the first other character.
bool Base32Decode(std::string_view text, std::string& bytes);

// Upper-case letters and digits 2 to 7, without "=" padding.
std::string Base32Encode(std::string_view bytes);
