/*
 * Checks the written form of a vault from two sides: by parsing an export and comparing it with
 * its source, and by taking the blob apart into chunks and items at fixed positions.
 * SerialiseVault gives the encrypted body, BlobOfBody undoes the outer layers, and Chunks and
 * Items split what is left. UseCbc chooses the cipher mode through shared state, while the flag
 * inside the vault is written as data, so the round trips set both to the same value. The index
 * numbers follow the order in which SampleVault adds its entries.
 */
#include "VaultTestData.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "vault/VaultExport.h"
#include "vault/VaultParser.h"

using namespace VaultTest;

namespace
{
class VaultExportTest : public VaultFixture
{
};

// The parameter is true for CBC and false for ECB.
class RoundTripTest : public VaultFixture, public testing::WithParamInterface<bool>
{
};

std::vector<std::string> Tags(const std::string& blob)
{
    std::vector<std::string> tags;
    for (const Chunk& chunk : Chunks(blob))
        tags.push_back(chunk.m_tag);
    return tags;
}
} // namespace

TEST_P(RoundTripTest, ExportReadsBackWithEveryEntryFolderAndField)
{
    const bool cbc = GetParam();
    // The mode is set before the sample is built, since SampleVault already encrypts the folder
    // names and one folder key.
    UseCbc(cbc);
    const Vault original = SampleVault(cbc);

    const std::string body = SerialiseVault(original, VaultKey);
    EXPECT_EQ(body.starts_with("!"), cbc);
    const SecureBytes plain = Decrypt(VaultKey, body, true, false);
    const std::string data(plain.begin(), plain.end());
    ASSERT_TRUE(data.starts_with("KVB64"));

    Vault parsed;
    ASSERT_TRUE(ParseXml(data, Text(VaultKey), parsed));
    ExpectSameAccounts(parsed.m_accounts, original.m_accounts);
    ExpectSameShares(parsed.m_shares, original.m_shares);
    EXPECT_EQ(parsed.m_attributes, original.m_attributes);
    EXPECT_EQ(parsed.m_securityPrompts, original.m_securityPrompts);
    EXPECT_EQ(parsed.m_cbcMode, cbc);
    EXPECT_EQ(parsed.m_encryptedPrivateKey, original.m_encryptedPrivateKey);
    EXPECT_EQ(parsed.m_privateKey, original.m_privateKey);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Reports().empty()) << Reports().front();

    // Secret values are cipher text in the blob; ECB is deterministic, so every value is fresh only
    // in CBC, where the same vault never gives the same body twice.
    const std::string blob = BlobOfBody(body, VaultKey);
    EXPECT_EQ(blob.find("hunter2"), std::string::npos);
    EXPECT_EQ(blob.find("Finance"), std::string::npos);
    if (cbc)
    {
        EXPECT_NE(SerialiseVault(original, VaultKey), body);
    }
}

// Reading an export and exporting it again, over and over, gives the very entries of the first vault:
// the folder markers come from the folders, never from written entries.
TEST_P(RoundTripTest, RepeatedExportsKeepTheEntriesOfTheSource)
{
    const bool cbc = GetParam();
    UseCbc(cbc);
    const Vault original = SampleVault(cbc);
    Vault current = original;
    for (int round = 1; round <= 3; ++round)
    {
        const SecureBytes plain = Decrypt(VaultKey, SerialiseVault(current, VaultKey), true, false);
        Vault parsed;
        ASSERT_TRUE(ParseXml(std::string(plain.begin(), plain.end()), Text(VaultKey), parsed)) << round;
        // The sample has 12 entries, two of them folder markers. If markers were written as
        // entries as well, each round would add more of them.
        EXPECT_EQ(parsed.m_accounts.size(), original.m_accounts.size()) << round;
        ExpectSameAccounts(parsed.m_accounts, original.m_accounts);
        current = std::move(parsed);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RoundTripTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& mode) { return mode.param ? "Cbc" : "Ecb"; });

TEST_F(VaultExportTest, ChunkLayoutOfAVaultWithFolders)
{
    const Vault vault = SampleVault(false);
    const std::string blob = BlobOfBody(SerialiseVault(vault, VaultKey), VaultKey);
    // Up to "SPMT" come the vault's own values. "Bank" follows at index 3 with its eight fields,
    // "ACOF" for those marked as other fields and "ACFL" for the rest. Entries outside folders
    // come before "PRIK", and each "SHAR" is followed by the entries of its folder. The two folder
    // markers have no chunk, so 12 entries give 10 chunks tagged "ACCT" or "AACT".
    const std::vector<std::string> expected = {
        "KVAV", "CBCU", "SPMT", "ACCT", "ACFL", "ACFL", "ACOF", "ACFL", "ACOF", "ACOF", "ACFL",
        "ACFL", "ACCT", "ACOF", "ACFL", "ACCT", "ACCT", "AACT", "AACF", "AACF", "AACF", "AACT",
        "PRIK", "SHAR", "ACCT", "ACFL", "ACCT", "SHAR", "ACCT", "AACT", "AACF", "AACF", "AACF"};
    EXPECT_EQ(Tags(blob), expected);

    const std::vector<Chunk> chunks = Chunks(blob);
    EXPECT_EQ(chunks[0].m_payload, "93");
    EXPECT_EQ(chunks[1].m_payload, "0");
    // The nine flags of m_securityPrompts in their order, each as one item.
    EXPECT_EQ(Items(chunks[2].m_payload),
              (std::vector<std::string>{"0", "1", "0", "1", "0", "0", "1", "0", "1"}));
    // Every site carries all 29 items, an application 15 (no "script" item).
    EXPECT_EQ(Items(chunks[3].m_payload).size(), 29u);
    EXPECT_EQ(Items(chunks[17].m_payload).size(), 15u);
    EXPECT_EQ(Items(chunks[17].m_payload)[9], "Log in"); // "wintitle" follows "fav"
    EXPECT_EQ(Items(chunks[3].m_payload)[3], bin2hex("https://bank.example/login?a=1&b=2"));
    EXPECT_EQ(chunks[22].m_payload, Utf8(vault.m_encryptedPrivateKey));
    // The chunk at index 23 is the "SHAR" of "Team".
    const std::vector<std::string> team = Items(chunks[23].m_payload);
    ASSERT_EQ(team.size(), 6u);
    EXPECT_EQ(team[0], "101");
    EXPECT_EQ(team[3], "1"); // read-only
    EXPECT_EQ(team[4], "1"); // full access
    EXPECT_EQ(team[5], "");  // no key under the vault key
}

TEST_F(VaultExportTest, FieldValuesAreEncryptedByType)
{
    Account site;
    site.m_attributes = {{"aid", "1"}, {"name", "n"}};
    FieldGroup group;
    for (const char* type : {"text", "password", "email", "textarea", "hidden", "checkbox", "radio", ""})
        group.m_fields.push_back({{"name", "f"}, {"type", type}, {"value", "plain-value"}});
    site.m_fieldGroups.push_back(group);
    site.m_fieldGroups.push_back(group); // only the first group is written

    const SecureString written = WriteEntry(site, VaultKey);
    // One chunk for the entry and eight for the fields of the first group make 9; a written second
    // group would make 17.
    const std::vector<Chunk> chunks = Chunks(std::string_view(written.data(), written.size()));
    ASSERT_EQ(chunks.size(), 9u);
    // In the order of the types above: text, password, email, textarea and hidden are encrypted,
    // while checkbox, radio and the empty type stay plain.
    const std::vector<bool> encrypted = {true, true, true, true, true, false, false, false};
    for (std::size_t i = 0; i < encrypted.size(); ++i)
    {
        const std::vector<std::string> items = Items(chunks[i + 1].m_payload);
        ASSERT_EQ(items.size(), 5u);
        EXPECT_EQ(items[2] == "plain-value", !encrypted[i]) << items[1];
        // The 11 bytes of "plain-value" are padded to one block of 16. SetUp has cleared the mode
        // source, so no IV is added.
        EXPECT_EQ(items[2].size() == 16, encrypted[i]) << items[1]; // one ECB block
    }
}

TEST_F(VaultExportTest, FolderGroupsAreWrittenRelativeToTheFolder)
{
    Vault vault;
    Share share;
    share.m_id = "9";
    share.m_name = "Ops";
    share.m_key = Text(FolderKeyA);
    vault.m_shares.push_back(share);
    // The folder name is cut only where it is the whole group or is followed by a backslash:
    // "Ops\Linux" becomes "Linux", but "Opsen" merely begins with the same letters and stays
    // whole.
    const std::vector<std::pair<std::string, std::string>> cases = {{"Ops", ""},
                                                                    {"Ops\\Linux", "Linux"},
                                                                    {"Opsen", "Opsen"},
                                                                    {"Ops\\", ""},
                                                                    {"Other\\Ops", "Other\\Ops"}};
    for (const auto& [group, written] : cases)
    {
        Account entry;
        entry.m_attributes = {{"group", Text(group)}, {"sharefolderid", "9"}};
        vault.m_accounts.push_back(entry);
    }
    Account orphan; // names no folder: not written
    orphan.m_attributes = {{"group", "Ops"}, {"sharefolderid", "10"}};
    vault.m_accounts.push_back(orphan);

    const std::vector<Chunk> chunks = Chunks(BlobOfBody(SerialiseVault(vault, VaultKey), VaultKey));
    // Three opening chunks, one "SHAR" and five entries make 9. The orphan would be a tenth.
    ASSERT_EQ(chunks.size(), 3 + 1 + cases.size()); // no "PRIK" without an encrypted private key
    EXPECT_EQ(chunks[3].m_tag, "SHAR");
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const std::string cipher = Items(chunks[4 + i].m_payload)[2];
        // Entries of a folder are encrypted under the folder's key, not under VaultKey; item 2 of
        // an entry is its group.
        const SecureBytes plain = Decrypt(FolderKeyA, cipher, false, false);
        EXPECT_EQ(std::string(plain.begin(), plain.end()), cases[i].second) << cases[i].first;
    }
}

TEST_F(VaultExportTest, SmallVaultsWriteOnlyWhatTheyHave)
{
    Vault empty;
    // No mode source is set in this test, so the "1" found in "CBCU" comes from this flag and not
    // from the cipher mode.
    empty.m_cbcMode = true;
    std::string blob = BlobOfBody(SerialiseVault(empty, VaultKey), VaultKey);
    EXPECT_EQ(Tags(blob), (std::vector<std::string>{"KVAV", "CBCU", "SPMT"}));
    EXPECT_EQ(Chunks(blob)[1].m_payload, "1");

    // An encrypted private key alone, without folders, writes no "PRIK".
    Vault own;
    own.m_encryptedPrivateKey = MakePrik(PrivateKeyHex(), VaultKey);
    Account note;
    note.m_attributes = {{"aid", "5"}, {"group", NoGroupName()}, {"sn", "1"}};
    own.m_accounts.push_back(note);
    blob = BlobOfBody(SerialiseVault(own, VaultKey), VaultKey);
    EXPECT_EQ(Tags(blob), (std::vector<std::string>{"KVAV", "CBCU", "SPMT", "ACCT"}));
    // "(none)" is written as the empty group.
    const SecureBytes group = Decrypt(VaultKey, Items(Chunks(blob)[3].m_payload)[2], false, false);
    EXPECT_TRUE(group.empty());
}

TEST_F(VaultExportTest, EntriesFromTheXmlFormKeepCredentialsThroughTheirFields)
{
    // The XML form has no "username" / "password" attributes: the fields carry them.
    Account site;
    site.m_attributes = {{"id", "8"}, {"name", "Mail"}, {"url", "https://mail.example/"}, {"group", "Web"}};
    FieldGroup login;
    login.m_attributes = {{"u", "eve"}, {"p", "pw"}};
    login.m_fields = {{{"name", "user"}, {"type", "text"}, {"value", "eve"}},
                      {{"name", "pass"}, {"type", "password"}, {"value", "pw"}}};
    site.m_fieldGroups.push_back(login);
    Vault vault;
    vault.m_accounts.push_back(site);

    const std::string blob = BlobOfBody(SerialiseVault(vault, VaultKey), VaultKey);
    Vault parsed;
    // ParseBlob is called directly, so the text needs the prefix that BlobText puts back.
    ASSERT_TRUE(ParseBlob(BlobText(blob), Text(VaultKey), parsed));
    ASSERT_EQ(parsed.m_accounts.size(), 1u);
    const Account& read = parsed.m_accounts[0];
    // The XML form's "id" is not written in the place of "aid", so that item comes back empty.
    EXPECT_EQ(read.m_attributes.GetText("aid"), "");
    EXPECT_EQ(GetAccountUsername(read), "eve");
    EXPECT_EQ(GetAccountPassword(read), "pw");
    // The attribute was absent before the export; the reader filled it from the text field.
    EXPECT_EQ(read.m_attributes.GetText("username"), "eve");
}
