/*
 * Sends vaults through serialising, decrypting and parsing, then checks that the comparison finds
 * nothing in a sound copy and names the right spot in a damaged one. ReadBack supplies the copy,
 * and Difference turns the answer into plain text that is empty when nothing differs. The CSV side
 * has the same shape: formatted text goes through ReadCsv into rows, and the rows are compared
 * with the vault. Many expected messages hold counts, names and positions taken from SampleVault,
 * so a change to the sample has to be followed here.
 */
#include "VaultTestData.h"
#include "support/FileText.h"

#include "crypto/FieldCipher.h"
#include "vault/CsvReader.h"
#include "vault/CsvText.h"
#include "vault/VaultCompare.h"
#include "vault/VaultExport.h"
#include "vault/VaultParser.h"

#include <functional>

// The comparison behind a verified export: every sound export of the sample vault and of the fixture
// vaults verifies, and each single damage to what is read back is named by entry and attribute.

using namespace VaultTest;

namespace
{
class VaultCompareTest : public VaultFixture
{
  protected:
    // The vault becomes a body encrypted under VaultKey, which is decrypted again and parsed into
    // a new vault. The parse is checked with EXPECT_TRUE because ASSERT_TRUE cannot be used in a
    // function that returns a value.
    static Vault ReadBack(const Vault& shown)
    {
        const SecureBytes plain = Decrypt(VaultKey, SerialiseVault(shown, VaultKey), true, false);
        Vault parsed;
        EXPECT_TRUE(ParseXml(std::string(plain.begin(), plain.end()), Text(VaultKey), parsed));
        return parsed;
    }
};

std::string Difference(const Vault& shown, const Vault& readBack)
{
    return FirstExportDifference(shown, readBack).utf8_string();
}

// The reference points into the vector of the given vault, so it holds only until that vector
// grows or shrinks. The first match wins: the sample has two entries called "Editor", and this
// gives the one in "Tools". An unknown name throws, so a renamed sample entry cannot leave a case
// without its damage.
Account& Named(Vault& vault, const char* name)
{
    for (Account& account : vault.m_accounts)
        if (account.m_attributes.Get(KnownAttribute::Name) == name)
            return account;
    throw std::runtime_error(std::string("no entry ") + name);
}

TEST_F(VaultCompareTest, SoundExportsOfTheSampleAndTheFixturesVerify)
{
    for (const bool cbc : {false, true})
    {
        UseCbc(cbc);
        const Vault sample = SampleVault(cbc);
        EXPECT_EQ(Difference(sample, ReadBack(sample)), "") << cbc;
    }
    UseCbc(false);
    std::vector<std::pair<std::string, std::string>> inputs;
    for (const char* name : {"sample_blob.in", "cbc_blob.in", "odd_blob.in", "cbc_xml.in", "odd_xml.in",
                             "every_attribute_xml.in"})
        inputs.emplace_back(name, ReadFile(std::string(BRIMEL_TEST_FIXTURES) + "/golden/" + name));
    inputs.emplace_back("every_attribute.xml", ExpandedFixture("every_attribute.xml", VaultKey));
    for (const auto& [name, data] : inputs)
    {
        ASSERT_FALSE(data.empty()) << name;
        Vault shown;
        ASSERT_TRUE(ParseXml(data, Text(VaultKey), shown)) << name;
        const Vault back = ReadBack(shown);
        EXPECT_EQ(Difference(shown, back), "") << name;
        // Exporting what was read back verifies too.
        EXPECT_EQ(Difference(back, ReadBack(back)), "") << name;
    }
}

TEST_F(VaultCompareTest, EachDamageIsNamedWithoutItsValue)
{
    const Vault shown = SampleVault(false);
    const Vault sound = ReadBack(shown);
    ASSERT_EQ(FirstExportDifference(shown, sound), "");

    // Each case changes one thing. The sample has 12 entries, two of them folder markers, and only
    // the other 10 are counted; pop_back takes the last, so 9 remain. Form fields are numbered
    // from 1: m_fields[4] of "Bank" is reported as field 5.
    const std::vector<std::pair<std::function<void(Vault&)>, wxString>> cases = {
        {[](Vault& v) { v.m_accounts.pop_back(); }, "10 entries were written but 9 read back"},
        {[](Vault& v) { Named(v, "Shop").m_attributes.Set("password", "hunter3"); },
         "the entry \"Shop\" differs in its password"},
        {[](Vault& v) { Named(v, "Bank").m_attributes.Set("realm", "other"); },
         "the entry \"Bank\" differs in its realm"},
        {[](Vault& v) { Named(v, "Server").m_attributes.Set("group", "Team"); },
         "the entry \"Server\" differs in its group"},
        {[](Vault& v) { Named(v, "Streaming").m_attributes.Set("sharedfromaid", "0"); },
         "the entry \"Streaming\" differs in its sharedfromaid"},
        {[](Vault& v) { Named(v, "Bank").m_fieldGroups[0].m_fields[4].Set("value", "t0k3m"); },
         "the entry \"Bank\" differs in its form field 5 (value)"},
        {[](Vault& v) { Named(v, "Editor").m_fieldGroups[0].m_fields.pop_back(); },
         "the entry \"Editor\" has 2 form fields in the file instead of 3"},
        {[](Vault& v) { Named(v, "Editor").m_application = false; },
         "the entry \"Editor\" is no longer an application"},
        {[](Vault& v) { v.m_shares[0].m_readOnly = false; },
         "the shared folder \"Team\" differs in its read-only flag"},
        {[](Vault& v) { v.m_shares[1].m_key = Text(FolderKeyA); },
         wxString::FromUTF8("the shared folder \"Family \xC3\x9C\" differs in its key")},
        {[](Vault& v) { v.m_shares.pop_back(); }, "2 shared folders were written but 1 read back"},
        {[](Vault& v) { v.m_securityPrompts[3] = false; }, "the vault differs in its security prompts"},
    };
    for (const auto& [damage, expected] : cases)
    {
        // A new copy for each case keeps the damages from adding up.
        Vault damaged = sound;
        damage(damaged);
        const wxString difference = FirstExportDifference(shown, damaged);
        EXPECT_EQ(difference, expected);
        // These are the common beginnings of old and new values: "t0k3" matches both t0k3n and
        // t0k3m, so the message may show neither.
        for (const char* secret : {"hunter", "t0k3", "toor", "s3cr"})
            EXPECT_FALSE(difference.Contains(secret)) << difference;
    }
}

TEST(CsvReaderTest, ReadsQuotedFieldsAndRefusesMalformedText)
{
    // A line break at the end opens no further record, but an empty line in between is a record
    // with one empty field. A comma before the line end gives a last empty field, so "a,," has
    // three.
    const std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> good = {
        {"", {}},
        {"a,b,c", {{"a", "b", "c"}}},
        {"a,b\n", {{"a", "b"}}},
        {"a,,\r\nx,\"\"", {{"a", "", ""}, {"x", ""}}},
        {"\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\r\nlf\"",
         {{"a,b", "say \"hi\"", "two\nlines", "cr\r\nlf"}}},
        {"h\n\n", {{"h"}, {""}}},
    };
    for (const auto& [text, expected] : good)
    {
        std::vector<CsvRow> rows;
        wxString problem;
        ASSERT_TRUE(ReadCsv(text, rows, problem)) << text << ": " << problem;
        std::vector<std::vector<std::string>> read;
        for (const CsvRow& row : rows)
            read.emplace_back(row.begin(), row.end());
        EXPECT_EQ(read, expected) << text;
    }

    const std::vector<std::pair<std::string, wxString>> bad = {
        {"a\n\"open,b", "line 2: a quoted field is not closed"},
        {"a,b\"c", "line 1: a double quote in a field that is not quoted"},
        {"\"a\"b", "line 1: a quoted field is followed by other text"},
        {"a\r", "line 1: a carriage return without a line feed"},
        {"\"x\ny\"\n1,2,3,4", "line 3: more than 3 fields"},
        {"1\n2\n3\n4", "line 4: more than 3 records"},
        {"12345", "the CSV text is larger than 4 bytes"},
    };
    CsvLimits limits;
    limits.m_maxFields = 3;
    limits.m_maxRows = 3;
    for (const auto& [text, expected] : bad)
    {
        std::vector<CsvRow> rows;
        wxString problem;
        // Only "12345" gets the limit of 4 bytes, which its 5 bytes exceed; the other texts need
        // room to reach their own error.
        limits.m_maxBytes = text == "12345" ? 4 : 1000;
        EXPECT_FALSE(ReadCsv(text, rows, problem, limits)) << text;
        EXPECT_EQ(problem, expected) << text;
    }
}

TEST_F(VaultCompareTest, CsvRowsAreComparedFieldByField)
{
    const Vault vault = SampleVault(false);
    const SecureString csv = FormatCsv(vault);
    std::vector<CsvRow> rows;
    wxString problem;
    ASSERT_TRUE(ReadCsv(csv, rows, problem)) << problem;
    EXPECT_EQ(FirstCsvDifference(rows, vault), "");

    std::vector<CsvRow> damaged = rows;
    // Row 0 is the header and row 1 is "Bank", so row 2 is "Shop". The message counts from 1 with
    // the header included and calls it record 3.
    damaged[2][2] = "hunter3";
    EXPECT_EQ(FirstCsvDifference(damaged, vault),
              "record 3 (the entry \"Shop\") differs in its column \"password\"");
    damaged = rows;
    // The rows are the header and 12 entries, so folder markers count here, unlike in the
    // comparison of two vaults.
    damaged.pop_back();
    EXPECT_EQ(FirstCsvDifference(damaged, vault), "12 entries were written but 11 read back");
    damaged = rows;
    damaged[0][5] = "group";
    EXPECT_EQ(FirstCsvDifference(damaged, vault), "the CSV file's header line differs");
}
} // namespace
