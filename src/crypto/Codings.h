#pragma once

#include <string>
#include <string_view>

#include <wx/string.h>

#include "platform/SecureBytes.h"

// The codings under the cipher texts: the program's own base64 (standard alphabet, "=" padding, no
// line breaks) and hexadecimal. Byte data is passed in as std::string_view; ByteView lends one over
// SecureBytes.

inline std::string_view ByteView(const SecureBytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The UTF-8 bytes of a secret text (password, key text) in a buffer that is wiped when freed; the
// conversion's own temporary buffer is wiped as well.
SecureString Utf8Secret(const wxString& text);

// Every 3 bytes give 4 characters; a last group of 1 or 2 bytes gives 2 or 3 characters and "==" or
// "=". Empty input gives the empty text.
std::string Base64Encode(std::string_view bytes);
// The same characters appended to `text` (for secrets).
void AppendBase64(std::string_view bytes, SecureString& text);
void AppendBase64(std::string_view bytes, std::string& text);

// Decodes with the program's historic rules, which the stored data relies on: only whole groups of
// four characters are decoded, every character outside the alphabet (and "=") counts as 0, nothing is
// rejected. The result holds floor(3E/4) bytes, E being the length less one per trailing "=" (at
// most two); bytes of a trailing partial group are counted but stay zero. Never fails.
SecureBytes Base64Decode(std::string_view text);

// The number of bytes Base64Decode gives for `text`.
std::size_t Base64DecodedLength(std::string_view text);

// The first `count` bytes of Base64Decode(text) (count at most Base64DecodedLength(text)) written to
// `out`, with no buffer of its own: for decoding straight into the cipher's buffer.
void Base64DecodeTo(std::string_view text, unsigned char* out, std::size_t count);

// The value of a hexadecimal digit of either case, or -1 for any other character.
int HexValue(char c);

// Decodes hexadecimal digits ("0"-"9", "A"-"F", "a"-"f"); an odd-length text is read with a leading
// "0". Fills `bytes` (cleared first) and returns true; at the first pair holding another character it
// stops and returns false, keeping the bytes decoded so far.
bool hex2bin(std::string_view hex, SecureBytes& bytes);

// Hexadecimal digits to bytes through the crypto library's decoder, as the key texts of the
// derivation and the shared-folder keys are read: characters that are not digits are skipped, and so
// is a last digit without a partner. Never fails.
SecureBytes LibraryHexDecode(std::string_view digits);

// Two lower-case hexadecimal digits per byte.
std::string bin2hex(std::string_view bytes);

// hex2bin, then the bytes read as UTF-8 (invalid UTF-8 gives the empty text). A failed hex2bin is
// reported as "ParseXml() hex2bin A failed" and the bytes decoded so far are used. For the URL-like
// values that the account data stores in hexadecimal.
wxString HexToText(std::string_view hexDigits);
