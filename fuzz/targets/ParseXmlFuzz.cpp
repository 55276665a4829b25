#include "FuzzTarget.h"

#include "vault/VaultParser.h"

// Vault data as an open hands it over (service reply, local file, export): blob or XML document.
// What parses is exported again and written as CSV text.
BRIMEL_FUZZ_TARGET(parse_xml)
{
    ParseAndWriteAgain(ParseXml, input);
}
