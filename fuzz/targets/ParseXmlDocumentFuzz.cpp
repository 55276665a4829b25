#include "FuzzTarget.h"

#include "vault/VaultParser.h"

// The XML form of the account data; what parses is exported again and written as CSV text.
BRIMEL_FUZZ_TARGET(parse_xml_document)
{
    ParseAndWriteAgain(ParseXmlDocument, input);
}
