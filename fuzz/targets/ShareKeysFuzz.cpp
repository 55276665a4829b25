#include "FuzzTarget.h"

#include "crypto/ShareKeys.h"

// The "PRIK" value of the account data: the user's private key under the vault key.
BRIMEL_FUZZ_TARGET(share_keys)
{
    DecryptPrivateKey(wxString::FromUTF8(input.data(), input.size()), FuzzKeyText());
}
