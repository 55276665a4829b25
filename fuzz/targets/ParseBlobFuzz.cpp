#include "FuzzTarget.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "vault/CsvText.h"
#include "vault/VaultExport.h"
#include "vault/VaultParser.h"

#include <cstdio>
#include <cstdlib>

// The decoded chunks of an account blob (the target adds "KVB64" and the base64 coding, so that the
// mutations reach the chunk layout). A vault that parses must export to a body that parses again.
BRIMEL_FUZZ_TARGET(parse_blob)
{
    Vault vault;
    if (!ParseBlob("KVB64" + Base64Encode(input), FuzzKeyText(), vault))
        return;
    FormatCsv(vault);
    const std::string body = SerialiseVault(vault, FuzzKeyText());
    const SecureBytes plain = Decrypt(FuzzKeyUtf8(), body, true, false);
    Vault again;
    if (!ParseXml(ByteView(plain), FuzzKeyText(), again))
    {
        std::fprintf(stderr, "an exported vault does not read back\n");
        std::abort();
    }
}
