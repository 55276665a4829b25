#include "VaultTestData.h"
#include "support/FileText.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "vault/CsvText.h"
#include "vault/VaultExport.h"
#include "vault/VaultParser.h"

#include <fstream>
#include <sstream>

// The export, the CSV text and the written entries of fixed vault data, compared byte for byte with
// what the program wrote for the same data before entries were held compactly. The field cipher writes
// ECB, so no random IV enters the bytes. The data: the sample vault with both kinds of shared folder
// as a blob, the XML fixture with every attribute, and an XML document and a blob with odd texts
// (non-ASCII, empty values, backslashes in groups, unknown attribute names, chunks and elements,
// invalid UTF-8, encoded surrogates, overlong forms, a zero byte, a code point past U+10FFFF); the XML
// fixture and the odd blob once more with CBC values.

using namespace VaultTest;

namespace
{
std::string ReadGolden(const std::string& name)
{
    const std::string path = std::string(BRIMEL_TEST_FIXTURES) + "/golden/" + name;
    const std::string content = ReadFile(path);
    if (content.empty())
        throw std::runtime_error("missing fixture " + path);
    return content;
}

bool GoldenExists(const std::string& name)
{
    return std::ifstream(std::string(BRIMEL_TEST_FIXTURES) + "/golden/" + name).good();
}

std::string Bytes(const SecureString& text)
{
    return std::string(text.data(), text.size());
}

// The first offset where two byte strings differ, for a short failure message.
std::string FirstDifference(const std::string& actual, const std::string& expected)
{
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return "sizes " + std::to_string(actual.size()) + " / " + std::to_string(expected.size()) +
           ", first difference at " + std::to_string(at);
}

Vault Parsed(const std::string& data)
{
    Vault vault;
    EXPECT_TRUE(ParseXml(data, Text(VaultKey), vault));
    vault.m_cbcMode = false;
    return vault;
}

std::string ExportBlob(const std::string& body)
{
    const SecureBytes plain = Decrypt(VaultKey, body, true, false);
    return std::string(plain.begin(), plain.end());
}

// An input (<input>.in) and the name of the outputs it was written as: the inputs with CBC values
// (random IVs, kept in the input) give the very bytes of their ECB counterparts.
struct GoldenCase
{
    const char* m_input;
    const char* m_outputs;
};

class GoldenBytesTest : public VaultFixture, public testing::WithParamInterface<GoldenCase>
{
};
} // namespace

TEST_P(GoldenBytesTest, ExportCsvAndEntriesMatchTheEarlierBytes)
{
    UseCbc(false);
    const std::string name = GetParam().m_outputs;
    const Vault vault = Parsed(ReadGolden(std::string(GetParam().m_input) + ".in"));

    const std::string body = SerialiseVault(vault, VaultKey);
    const std::string goldenBody = ReadGolden(name + ".export");
    EXPECT_TRUE(body == goldenBody) << "export: " << FirstDifference(body, goldenBody);
    const std::string blob = ExportBlob(body);
    const std::string goldenBlob = ExportBlob(goldenBody);
    EXPECT_TRUE(blob == goldenBlob) << "export text: " << FirstDifference(blob, goldenBlob);

    const std::string csv = Bytes(FormatCsv(vault));
    const std::string goldenCsv = ReadGolden(name + ".csv");
    EXPECT_TRUE(csv == goldenCsv) << "CSV: " << FirstDifference(csv, goldenCsv);

    // One line per written entry: its index in the vault and the hexadecimal bytes of WriteEntry.
    std::istringstream entries(ReadGolden(name + ".entries"));
    std::size_t index = 0;
    std::string hex;
    int count = 0;
    while (entries >> index >> hex)
    {
        ASSERT_LT(index, vault.m_accounts.size());
        const std::string written = bin2hex(Bytes(WriteEntry(vault.m_accounts[index], VaultKey)));
        EXPECT_TRUE(written == hex) << "entry " << index << ": " << FirstDifference(written, hex);
        ++count;
    }
    EXPECT_GT(count, 0);
}

// The export opens again to the entries and folders of the earlier export, and the reopened vault is
// written as before too (".reexport" holds those bytes where they differed from the first export).
TEST_P(GoldenBytesTest, ExportReopensToTheEarlierExport)
{
    UseCbc(false);
    const std::string name = GetParam().m_outputs;
    const Vault vault = Parsed(ReadGolden(std::string(GetParam().m_input) + ".in"));
    const std::string body = SerialiseVault(vault, VaultKey);

    const Vault reopened = Parsed(ExportBlob(body));
    const Vault earlier = Parsed(ExportBlob(ReadGolden(name + ".export")));
    ExpectSameAccounts(reopened.m_accounts, earlier.m_accounts);
    ExpectSameShares(reopened.m_shares, earlier.m_shares);
    EXPECT_EQ(reopened.m_attributes, earlier.m_attributes);
    EXPECT_EQ(reopened.m_securityPrompts, earlier.m_securityPrompts);
    EXPECT_EQ(reopened.m_privateKey, earlier.m_privateKey);
    const std::string again = SerialiseVault(reopened, VaultKey);
    const std::string expected =
        ReadGolden(name + (GoldenExists(name + ".reexport") ? ".reexport" : ".export"));
    EXPECT_TRUE(again == expected) << "export of the reopened export: " << FirstDifference(again, expected);
}

INSTANTIATE_TEST_SUITE_P(Inputs, GoldenBytesTest,
                         testing::Values(GoldenCase{"sample_blob", "sample_blob"},
                                         GoldenCase{"every_attribute_xml", "every_attribute_xml"},
                                         GoldenCase{"odd_xml", "odd_xml"}, GoldenCase{"odd_blob", "odd_blob"},
                                         GoldenCase{"cbc_xml", "every_attribute_xml"},
                                         GoldenCase{"cbc_blob", "odd_blob"}),
                         [](const testing::TestParamInfo<GoldenCase>& input)
                         { return std::string(input.param.m_input); });
