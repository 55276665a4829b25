#include "FuzzTarget.h"

#include "crypto/Codings.h"

// The codings under every cipher text and hexadecimal value of the account data.
BRIMEL_FUZZ_TARGET(codings)
{
    Base64Decode(input);
    SecureBytes bytes;
    hex2bin(input, bytes);
    LibraryHexDecode(input);
    HexToText(input);
}
