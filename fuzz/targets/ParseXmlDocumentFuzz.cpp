#include "FuzzTarget.h"

#include "vault/CsvText.h"
#include "vault/VaultExport.h"
#include "vault/VaultParser.h"

// The XML form of the account data; what parses is exported again and written as CSV text.
BRIMEL_FUZZ_TARGET(parse_xml_document)
{
    Vault vault;
    if (!ParseXmlDocument(input, FuzzKeyText(), vault))
        return;
    SerialiseVault(vault, FuzzKeyText());
    FormatCsv(vault);
}
