/*
 * Builds encrypted vault blobs by hand, parses them and compares the resulting vault with what
 * went in. BlobWriter lays items into tagged chunks, BlobWith turns the chunks into complete
 * input, and ParseXml or ParseBlob fills a Vault. Chunk order carries meaning: a field belongs to
 * the entry before it, and an entry to the folder before it, so the tests arrange their chunks
 * with care. The last two tests start from the valid blob of SmallBlob instead, cut it short or
 * overwrite its length fields, and expect a reported parse error where the damage breaks a chunk.
 */
#include "VaultTestData.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "ground/Diagnostics.h"
#include "support/RecordingPrompts.h"
#include "vault/VaultExport.h"
#include "vault/VaultParser.h"

#include <set>

using namespace VaultTest;

namespace
{
class BlobParserTest : public VaultFixture
{
  protected:
    // Decrypts with VaultKey and reads into the fixture's m_vault. Tests that need another key or
    // several vaults side by side call ParseXml or ParseBlob themselves.
    bool Parse(const std::string& text) { return ParseXml(text, Text(VaultKey), m_vault); }

    Vault m_vault;
};

// Wraps one set of items as a finished chunk that can go straight into BlobWith, or be the start
// of a longer writer to which more chunks are appended through View().
BlobWriter Chunk1(const char* tag, const BlobWriter& items)
{
    BlobWriter blob;
    blob.Chunk(tag, items);
    return blob;
}

// Writes the items of a "SHAR" chunk: id, folder key encrypted with RSA, name encrypted under the
// folder key, two flags of which the second is full access, and last the folder key under the
// vault key. An empty keyUnderVaultKey leaves that last item out altogether instead of writing an
// empty one.
BlobWriter ShareItems(const wxString& id, const wxString& encryptedKey, const std::string& folderKey,
                      const std::string& name, bool fullAccess, const std::string& keyUnderVaultKey = "")
{
    BlobWriter items;
    items.TextItem(id.utf8_string());
    items.TextItem(encryptedKey.utf8_string());
    items.TextItem(Text(Cipher(folderKey, name)).utf8_string());
    items.FlagItem(false);
    items.FlagItem(fullAccess);
    if (!keyUnderVaultKey.empty())
        items.CipherItem(keyUnderVaultKey);
    return items;
}

// A small blob with one entry of each kind and one folder opened through the vault key: every chunk
// kind the reader decrypts, without an RSA operation per parse.
std::string SmallBlob()
{
    Vault vault = SampleVault(false);
    vault.m_shares.erase(vault.m_shares.begin()); // keep "Family Ü"
    // Any private key lets the folder open; a short one keeps the blob small.
    vault.m_encryptedPrivateKey = MakePrik("abcd", VaultKey);
    // The truncation test parses this blob once per possible length, so its cost grows with the
    // square of the size and dropped entries save a lot. At least five entries must remain,
    // because that test asserts it.
    std::erase_if(vault.m_accounts,
                  [](const Account& account)
                  {
                      const Attributes& attributes = account.m_attributes;
                      return attributes.GetText("sharefolderid") == "101" ||
                             attributes.GetText("aid") == "1002" || attributes.GetText("aid") == "1004";
                  });
    return BlobOfBody(SerialiseVault(vault, VaultKey), VaultKey);
}
} // namespace

TEST_F(BlobParserTest, DataWithoutVersionChunkIsAnErrorOnlyWhenItSaysSo)
{
    EXPECT_FALSE(Parse(BlobText("an error occurred")));
    EXPECT_TRUE(Parse(BlobText("nothing here")));
    EXPECT_TRUE(Parse("KVB64"));
    // The explicit length 8 covers "ok", the zero byte and "error". Without it the string would be
    // built as "ok" alone and the case would prove nothing.
    EXPECT_TRUE(Parse(BlobText(std::string("ok\0error", 8)))); // read up to the first zero byte
    EXPECT_TRUE(m_vault.m_accounts.empty());
    EXPECT_TRUE(m_vault.m_attributes.Empty());
}

TEST_F(BlobParserTest, DeclarationBeforeTheMarkerIsSkipped)
{
    const std::string blob =
        BlobWith(Chunk1("ACCT", AccountItems(VaultKey, {{"aid", "1"}, {"name", "Bank"}}, 12)));
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    ASSERT_TRUE(Parse(declaration + blob));
    ASSERT_EQ(m_vault.m_accounts.size(), 1u);
    // "5" is the version BlobWith writes when the caller names none;
    // SingleValueChunksFlagsAndUnknownTags passes "129" and reads that back instead.
    EXPECT_EQ(m_vault.m_attributes.GetText("accts_version"), "5");
    EXPECT_EQ(m_vault.m_accounts[0].m_attributes.GetText("name"), "Bank");
    EXPECT_EQ(m_vault.m_accounts[0].m_attributes.GetText("group"), NoGroupName());
    EXPECT_TRUE(m_vault.m_accounts[0].m_fieldGroups.empty()); // the skipped folder's field stays out
}

TEST_F(BlobParserTest, OptionalAccountItemsAndExtraItems)
{
    // "last_touch" and "realm" are given to the short entry as well, so their absence after the
    // parse comes from the item count of 12 and not from missing input.
    const Attributes attributes = {{"aid", "1"}, {"name", "Short"}, {"last_touch", "99"}, {"realm", "R"}};
    BlobWriter longItems = AccountItems(VaultKey, attributes);
    longItems.TextItem("future item");
    longItems.TextItem("another");
    BlobWriter rest = Chunk1("ACCT", AccountItems(VaultKey, attributes, 12));
    rest.Append(Chunk1("ACCT", longItems).View());
    // Items are told apart by position, so a count of 16 cuts the list in the middle of the
    // optional ones: "realm" is still reached, "fiid" is not.
    rest.Append(Chunk1("ACCT", AccountItems(VaultKey, {{"aid", "3"}}, 16)).View());
    ASSERT_TRUE(Parse(BlobWith(rest)));

    ASSERT_EQ(m_vault.m_accounts.size(), 3u);
    const Attributes& shortOne = m_vault.m_accounts[0].m_attributes;
    EXPECT_EQ(shortOne.Size(), 12u);
    EXPECT_FALSE(shortOne.Has("last_touch"));
    const Attributes& longOne = m_vault.m_accounts[1].m_attributes;
    // The two items added after the regular ones leave no attribute behind, so an entry with more
    // items than the reader knows still parses.
    EXPECT_EQ(longOne.Size(), 29u);
    EXPECT_EQ(longOne.GetText("last_touch"), "99");
    EXPECT_EQ(longOne.GetText("realm"), "R");
    EXPECT_EQ(m_vault.m_accounts[2].m_attributes.GetText("aid"), "3");
    // "realm" was not given a value here, yet it is present: an item that was written but is empty
    // still creates its attribute, unlike an item that is absent.
    EXPECT_TRUE(m_vault.m_accounts[2].m_attributes.Has("realm"));
    EXPECT_FALSE(m_vault.m_accounts[2].m_attributes.Has("fiid"));
}

TEST_F(BlobParserTest, CipherFormIsToldByTheItemLength)
{
    UseCbc(true);
    BlobWriter cbcItem;
    cbcItem.CipherItem(Cipher(VaultKey, "twenty characters!!!"));
    std::string cbcRaw = std::string(Items(cbcItem.View())[0]);
    // Twenty characters pad to two 16-byte blocks, 32 bytes. The CBC form adds one leading byte
    // and a 16-byte initialisation vector, which makes 49; "short" fits one block and gives 16 +
    // 17 = 33.
    ASSERT_EQ(cbcRaw.size(), 49u);
    std::string cbcRaw33;
    {
        BlobWriter small;
        small.CipherItem(Cipher(VaultKey, "short"));
        cbcRaw33 = Items(small.View())[0];
    }
    ASSERT_EQ(cbcRaw33.size(), 33u);
    cbcRaw33[0] = 'X'; // the first byte does not decide the form
    // The mode stays off from here through the parse, so the two CBC items below can only be read
    // correctly if the reader goes by the item and not by the current mode.
    UseCbc(false);
    BlobWriter ecb;
    ecb.CipherItem(Cipher(VaultKey, "twenty characters!!!"));
    const std::string ecbRaw = Items(ecb.View())[0];
    ASSERT_EQ(ecbRaw.size(), 32u);

    BlobWriter rest;
    // The three forms go into one blob, which shows that the choice is made afresh for each item.
    // The raw bytes are written as the second item, the name.
    for (const std::string& raw : {cbcRaw, cbcRaw33, ecbRaw})
    {
        BlobWriter items;
        items.TextItem("1");
        items.ByteItem(raw);
        // Ten empty items after the id and the name bring the entry to 12, the shortest length
        // used for entries in these tests.
        for (int i = 0; i < 10; ++i)
            items.TextItem("");
        rest.Chunk("ACCT", items);
    }
    ASSERT_TRUE(Parse(BlobWith(rest)));
    ASSERT_EQ(m_vault.m_accounts.size(), 3u);
    EXPECT_EQ(m_vault.m_accounts[0].m_attributes.GetText("name"), "twenty characters!!!");
    EXPECT_EQ(m_vault.m_accounts[1].m_attributes.GetText("name"), "short");
    EXPECT_EQ(m_vault.m_accounts[2].m_attributes.GetText("name"), "twenty characters!!!");
}

TEST_F(BlobParserTest, FormFieldsFillInCredentialsAndSaveAll)
{
    BlobWriter rest;
    // No credentials and an "other" field first: "save_all" 1, kept by the later plain field.
    rest.Chunk("ACCT", AccountItems(VaultKey, {{"aid", "1"}, {"url", "https://a.example/"}}, 12));
    rest.Chunk("ACOF", FieldItems(VaultKey, "user", "text", "ann", true));
    rest.Chunk("ACFL", FieldItems(VaultKey, "pw", "password", "first", true));
    rest.Chunk("ACFL", FieldItems(VaultKey, "pw2", "password", "second", true));
    rest.Chunk("ACFL", FieldItems(VaultKey, "box", "checkbox", "on", false));
    // Credentials present and a plain field first: "save_all" 0, the entry's password stays.
    rest.Chunk("ACCT", AccountItems(VaultKey, {{"aid", "2"}, {"username", "bo"}, {"password", "mine"}}, 12));
    rest.Chunk("ACFL", FieldItems(VaultKey, "pw", "password", "theirs", true));
    rest.Chunk("ACOF", FieldItems(VaultKey, "other", "text", "x", true));
    ASSERT_TRUE(Parse(BlobWith(rest)));
    ASSERT_EQ(m_vault.m_accounts.size(), 2u);

    const Account& first = m_vault.m_accounts[0];
    EXPECT_EQ(first.m_attributes.GetText("save_all"), "1");
    EXPECT_EQ(first.m_attributes.GetText("username"), "ann");
    // The entry had no password, so the first password field supplies it; "second" arrives later
    // and does not replace it.
    EXPECT_EQ(first.m_attributes.GetText("password"), "first");
    ASSERT_EQ(first.m_fieldGroups.size(), 1u);
    const FieldGroup& group = first.m_fieldGroups[0];
    // The group repeats the credentials it found as "u" and "p" and takes the address from the
    // entry, since the field chunks carry none.
    EXPECT_EQ(group.m_attributes, (Attributes{{"u", "ann"}, {"p", "first"}, {"url", "https://a.example/"}}));
    ASSERT_EQ(group.m_fields.size(), 4u);
    EXPECT_EQ(group.m_fields[0], (Attributes{{"name", "user"},
                                             {"type", "text"},
                                             {"value", "ann"},
                                             {"checked", "0"},
                                             {"formname", "form"},
                                             {"otherfield", "1"}}));
    // Fields that do not feed the credentials are kept all the same, in chunk order. "otherfield"
    // records the chunk kind: "1" for "ACOF", "0" for "ACFL".
    EXPECT_EQ(group.m_fields[2].GetText("value"), "second");
    EXPECT_EQ(group.m_fields[3].GetText("value"), "on");
    EXPECT_EQ(group.m_fields[3].GetText("otherfield"), "0");

    const Account& second = m_vault.m_accounts[1];
    EXPECT_EQ(second.m_attributes.GetText("save_all"), "0");
    EXPECT_EQ(second.m_attributes.GetText("password"), "mine");
    // The field group holds "theirs", but the lookup still answers with the entry's own password.
    EXPECT_EQ(GetAccountPassword(second), "mine");
    EXPECT_EQ(second.m_fieldGroups[0].m_fields.size(), 2u);
}

TEST_F(BlobParserTest, ApplicationFieldsFillInCredentials)
{
    BlobWriter app;
    for (const char* value : {"7", "", "", "", "", "", "", "", "", "", "", "", "", "", ""})
        app.TextItem(value);
    BlobWriter rest;
    BlobWriter fieldBefore; // a field before any entry is skipped
    fieldBefore.TextItem("lost");
    fieldBefore.EncryptedItem(VaultKey, "x");
    fieldBefore.TextItem("");
    rest.Chunk("AACF", fieldBefore);
    rest.Chunk("AACT", app);
    // An empty type marks an ordinary field. "e1" becomes the user name as the first of these,
    // "e2" the password because of its type, and "e3" comes too late to replace "user".
    for (const auto& [id, value, type] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"e1", "user", ""}, {"e2", "pass", "password"}, {"e3", "other", ""}})
    {
        BlobWriter field;
        field.TextItem(id);
        field.EncryptedItem(VaultKey, value);
        field.TextItem(type);
        rest.Chunk("AACF", field);
    }
    ASSERT_TRUE(Parse(BlobWith(rest)));
    ASSERT_EQ(m_vault.m_accounts.size(), 1u);
    const Account& account = m_vault.m_accounts[0];
    EXPECT_TRUE(account.m_application);
    EXPECT_EQ(GetEntryKind(account), EntryKind::Application);
    EXPECT_EQ(account.m_attributes.GetText("appaid"), "7");
    EXPECT_EQ(GetAccountUsername(account), "user");
    EXPECT_EQ(GetAccountPassword(account), "pass");
    // Three fields and not four: the "lost" one, written before the "AACT" chunk, was not carried
    // over to the entry that followed.
    EXPECT_EQ(account.m_fieldGroups[0].m_fields.size(), 3u);
    EXPECT_TRUE(account.m_fieldGroups[0].m_attributes.Has("appname"));
}

TEST_F(BlobParserTest, FoldersWithoutAKeyAreSkippedWithTheirEntries)
{
    BlobWriter rest;
    // The private key is written ahead of the folders because folder "2" is opened through RSA and
    // its key has to be known by then.
    rest.Chunk("PRIK", Utf8(MakePrik(PrivateKeyHex(), VaultKey)));
    rest.Chunk("ACCT", AccountItems(VaultKey, {{"aid", "own"}}, 12));
    // RSA value for another key and no key under the vault key: skipped.
    rest.Chunk("SHAR", ShareItems("1", "00ff", FolderKeyA, "Lost", true));
    rest.Chunk("ACCT", AccountItems(FolderKeyA, {{"aid", "lost"}}, 12));
    rest.Chunk("ACFL", FieldItems(FolderKeyA, "f", "text", "v", true));
    // Opened through RSA, without full access.
    rest.Chunk("SHAR", ShareItems("2", EncryptForUser(FolderKeyA), FolderKeyA, "Team", false));
    rest.Chunk("ACCT", AccountItems(FolderKeyA, {{"aid", "t1"}, {"group", "Sub"}, {"name", "In team"}}, 12));
    // Opened through the vault key.
    rest.Chunk("SHAR", ShareItems("3", "", FolderKeyB, "Home", true, Cipher(VaultKey, FolderKeyB)));
    rest.Chunk("AACT",
               []
               {
                   // An application entry has no item for its folder; it lands in "Home" purely
                   // because it follows that "SHAR" chunk. Fifteen items are written, the first
                   // being the id.
                   BlobWriter app;
                   for (int i = 0; i < 15; ++i)
                       app.TextItem(i == 0 ? "a1" : "");
                   return app;
               }());
    ASSERT_TRUE(Parse(BlobWith(rest)));

    EXPECT_EQ(m_vault.m_privateKey, PrivateKeyHex());
    ASSERT_EQ(m_vault.m_shares.size(), 3u);
    EXPECT_EQ(m_vault.m_shares[0].m_id, "0"); // placeholder for the first, failed folder
    // The placeholder takes index 0, so the opened folders "2" and "3" sit at 1 and 2.
    EXPECT_EQ(m_vault.m_shares[1].m_name, "Team");
    EXPECT_EQ(m_vault.m_shares[1].m_key, Text(FolderKeyA));
    EXPECT_FALSE(m_vault.m_shares[1].m_fullAccess);
    EXPECT_EQ(m_vault.m_shares[2].m_name, "Home");
    EXPECT_EQ(m_vault.m_unopenedFolders, 1u); // counted, so that the open can say so

    std::vector<wxString> ids;
    // Application entries keep their id under "appaid", so reading "aid" throughout would give an
    // empty text for the last one.
    for (const Account& account : m_vault.m_accounts)
        ids.push_back(account.m_attributes.GetText(account.m_application ? "appaid" : "aid"));
    // Five entries from three written and kept: each opened folder also adds a marker entry that
    // bears the folder's id, here "2" and "3", ahead of the folder's own entries. "lost" and its
    // folder "1" do not appear.
    EXPECT_EQ(ids, (std::vector<wxString>{"own", "2", "t1", "3", "a1"}));
    const Attributes& marker = m_vault.m_accounts[1].m_attributes;
    EXPECT_EQ(marker,
              (Attributes{{"aid", "2"}, {"group", "Team"}, {"url", "http://group"}, {"sharefolderid", "2"}}));
    const Attributes& inTeam = m_vault.m_accounts[2].m_attributes;
    // The folder name goes in front of the entry's own group with a backslash between them. The
    // application entry has no group of its own and gets plain "Home".
    EXPECT_EQ(inTeam.GetText("group"), "Team\\Sub");
    EXPECT_EQ(inTeam.GetText("name"), "In team");
    EXPECT_EQ(inTeam.GetText("sharefolderid"), "2");
    // Folder "2" was written without full access, and its entry is marked with "1". Folder "3" has
    // full access, so its entry gets no such attribute.
    EXPECT_EQ(inTeam.GetText("sharedfromaid"), "1");
    const Attributes& app = m_vault.m_accounts[4].m_attributes;
    EXPECT_EQ(app.GetText("group"), "Home");
    EXPECT_EQ(app.GetText("sharefolderid"), "3");
    EXPECT_FALSE(app.Has("sharedfromaid"));
    EXPECT_EQ(m_vault.m_accounts[0].m_attributes.GetText("group"), NoGroupName());
    EXPECT_TRUE(m_vault.m_accounts[0].m_fieldGroups.empty()); // the skipped folder's field stays out
}

TEST_F(BlobParserTest, WithoutPrivateKeyFoldersLeaveOnePlaceholder)
{
    BlobWriter rest;
    // This folder also carries its key under the vault key, yet it stays closed: with no private
    // key read so far, that second way is not taken either. SmallBlob sets a private key for the
    // same reason.
    rest.Chunk("SHAR", ShareItems("1", EncryptForUser(FolderKeyA), FolderKeyA, "A", true,
                                  Cipher(VaultKey, FolderKeyA)));
    rest.Chunk("ACCT", AccountItems(FolderKeyA, {{"aid", "x"}}, 12));
    rest.Chunk("SHAR", ShareItems("2", EncryptForUser(FolderKeyB), FolderKeyB, "B", true));
    rest.Chunk("ACCT", AccountItems(FolderKeyB, {{"aid", "y"}}, 12));
    // A "PRIK" under another key leaves the private key empty too.
    rest.Chunk("PRIK", Utf8(MakePrik("", OtherKey)));
    rest.Chunk("SHAR", ShareItems("3", EncryptForUser(FolderKeyB), FolderKeyB, "C", true));
    ASSERT_TRUE(Parse(BlobWith(rest)));
    // Three folders fail but leave a single placeholder; the number of failures is found in
    // m_unopenedFolders.
    ASSERT_EQ(m_vault.m_shares.size(), 1u);
    EXPECT_EQ(m_vault.m_shares[0].m_id, "0");
    EXPECT_TRUE(m_vault.m_shares[0].m_fullAccess);
    EXPECT_TRUE(m_vault.m_accounts.empty());
    EXPECT_TRUE(m_vault.m_privateKey.empty());
    // The encrypted text is kept even though it could not be opened, so an empty m_privateKey does
    // not mean that the blob had no "PRIK" chunk.
    EXPECT_FALSE(m_vault.m_encryptedPrivateKey.empty());
    EXPECT_EQ(m_vault.m_unopenedFolders, 3u);
}

TEST_F(BlobParserTest, SingleValueChunksFlagsAndUnknownTags)
{
    BlobWriter rest;
    rest.Chunk("ENCU", "whatever is in here");
    BlobWriter four;
    for (const char* flag : {"1", "0", "1", "1"})
        four.TextItem(flag);
    rest.Chunk("SPMT", four);
    rest.Chunk("CBCU", "1");
    BlobWriter invalid;
    invalid.ByteItem("\xff\xfe"); // not UTF-8
    // The name follows the unreadable id. Reading it correctly shows that a bad text item becomes
    // empty without dropping the entry or shifting the items after it.
    invalid.EncryptedItem(VaultKey, "named");
    for (int i = 0; i < 10; ++i)
        invalid.TextItem("");
    rest.Chunk("ACCT", invalid);
    rest.Chunk("ZZZZ", "");
    ASSERT_TRUE(Parse(BlobWith(rest, "129")));

    EXPECT_EQ(m_vault.m_attributes, (Attributes{{"accts_version", "129"}}));
    // The chunk supplies four of nine flags; the remaining five stay false.
    EXPECT_EQ(m_vault.m_securityPrompts, (std::array<bool, 9>{true, false, true, true}));
    // Prompts are numbered from 1, so number 4 is the flag at index 3. Numbers outside 1 to 9,
    // such as 0 and 10, answer false instead of reading past the array.
    EXPECT_TRUE(m_vault.SecurityPrompt(4));
    EXPECT_FALSE(m_vault.SecurityPrompt(0));
    EXPECT_FALSE(m_vault.SecurityPrompt(10));
    EXPECT_TRUE(m_vault.m_cbcMode);
    ASSERT_EQ(m_vault.m_accounts.size(), 1u);
    EXPECT_TRUE(m_vault.m_accounts[0].m_attributes.Has("aid"));
    EXPECT_EQ(m_vault.m_accounts[0].m_attributes.GetText("aid"), "");
    EXPECT_EQ(m_vault.m_accounts[0].m_attributes.GetText("name"), "named");
}

TEST_F(BlobParserTest, CachedValuesAreNeverHandedToAnotherKey)
{
    // One blob serves all three parses, so the encrypted bytes are identical each time. A cache
    // that looked up by those bytes alone would hand the first text to the second vault.
    const std::string blob = BlobWith(
        Chunk1("ACCT", AccountItems(VaultKey, {{"aid", "1"}, {"password", "only under the vault key"}}, 12)));
    Vault first;
    ASSERT_TRUE(ParseXml(blob, Text(VaultKey), first));
    EXPECT_EQ(GetAccountPassword(first.m_accounts[0]), "only under the vault key");

    Vault second;
    // The wrong key still gives a successful parse, because the chunk structure is intact; only
    // the decrypted values differ.
    ASSERT_TRUE(ParseXml(blob, Text(OtherKey), second));
    EXPECT_NE(GetAccountPassword(second.m_accounts[0]), "only under the vault key");

    Vault again; // the cache gives the same text as a fresh decryption
    ASSERT_TRUE(ParseXml(blob, Text(VaultKey), again));
    EXPECT_EQ(GetAccountPassword(again.m_accounts[0]), "only under the vault key");
}

// Every prefix of a valid blob: a prefix that ends between chunks is a shorter vault, any other ends
// with "Parse error"; nothing is read beyond the data (checked by the sanitizer build).
TEST_F(BlobParserTest, EveryTruncationEndsCleanly)
{
    const std::string blob = SmallBlob();
    std::set<std::size_t> boundaries;
    std::size_t entries = 0;
    for (const Chunk& chunk : Chunks(blob))
        boundaries.insert(chunk.m_end);
    {
        Vault whole;
        ASSERT_TRUE(ParseBlob(BlobText(blob), Text(VaultKey), whole));
        entries = whole.m_accounts.size();
        ASSERT_GE(entries, 5u);
    }

    for (std::size_t length = 0; length <= blob.size(); ++length)
    {
        // Clears the reports of the previous length; otherwise one early "Parse error" would make
        // the check for later, valid lengths fail.
        Diagnostics::ResetForTests();
        Vault vault;
        const bool result = ParseBlob(BlobText(blob.substr(0, length)), Text(VaultKey), vault);
        // Fewer than 4 bytes cannot hold a chunk tag, and data without a version chunk is no error
        // in itself. From 4 on, a length passes only at the end of a chunk: 4 bytes are a full tag
        // without its length field and must fail.
        const bool whole = length < 4 || boundaries.count(length) > 0;
        ASSERT_EQ(result, whole) << "length " << length;
        ASSERT_EQ(Reported("Parse error"), !whole) << "length " << length;
        ASSERT_LE(vault.m_accounts.size(), entries);
    }
}

TEST_F(BlobParserTest, LengthFieldsPointingPastTheEnd)
{
    const std::string blob = SmallBlob();
    const std::vector<Chunk> chunks = Chunks(blob);
    // Returns a copy with four bytes at offset replaced by value, highest byte first, as the blob
    // stores its lengths: 0x7fffffff becomes 7f ff ff ff. The blob itself stays intact for the
    // next case.
    auto patched = [&](std::size_t offset, std::uint32_t value)
    {
        std::string copy = blob;
        copy[offset] = static_cast<char>(value >> 24);
        copy[offset + 1] = static_cast<char>(value >> 16);
        copy[offset + 2] = static_cast<char>(value >> 8);
        copy[offset + 3] = static_cast<char>(value);
        return copy;
    };
    const std::size_t accountStart = chunks[2].m_end; // the first "ACCT" follows "KVAV", "CBCU", "SPMT"
    ASSERT_EQ(blob.substr(accountStart, 4), "ACCT");
    // The last chunk starts where the one before it ends. Its header takes 8 bytes, four of tag
    // and four of length, which are subtracted to get the payload length.
    const std::size_t lastStart = chunks[chunks.size() - 2].m_end;
    const std::uint32_t lastLength = static_cast<std::uint32_t>(blob.size() - lastStart - 8);

    // Offsets follow the layout: a chunk's length stands 4 bytes after its start and its first
    // item's length 8 bytes after. In the last case the item claims the whole payload size, but
    // its own length field already used 4 of those bytes, so with a payload of 100 it would end at
    // 104: outside its chunk, though still inside the blob.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"version length", patched(4, 0xffffffffu)},
        {"chunk length", patched(accountStart + 4, 0x7fffffffu)},
        {"last chunk one byte long", patched(lastStart + 4, lastLength + 1)},
        {"first item length", patched(accountStart + 8, 0xfffffff0u)},
        {"item past its chunk",
         patched(accountStart + 8, static_cast<std::uint32_t>(chunks[3].m_payload.size()))},
    };
    for (const auto& [what, data] : cases)
    {
        Diagnostics::ResetForTests();
        Vault vault;
        EXPECT_FALSE(ParseBlob(BlobText(data), Text(VaultKey), vault)) << what;
        EXPECT_TRUE(Reported("Parse error")) << what;
    }
}
