/*
 * Builds the vaults, keys and blobs the vault tests share, and takes written blobs apart again.
 * SampleVault is the centre: it draws on one RSA key pair per test run, on MakePrik and
 * EncryptForUser for the encrypted keys, and on small helpers for entries and fields. BlobWith,
 * AccountItems and FieldItems compose blobs by hand, while BlobOfBody, Chunks and Items read them
 * without the program's parser. VaultFixture resets process-wide state around each test, and
 * UseCbc must come before whatever is to be encrypted in that mode.
 */
#include "VaultTestData.h"
#include "support/FileText.h"

#include "crypto/CbcCipher.h"
#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "ground/Diagnostics.h"
#include "session/FailureNotices.h"
#include "support/RecordingPrompts.h"

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/modes.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace VaultTest
{
// Each key is 64 hexadecimal digits, which stand for 32 bytes. The strings are passed around in
// this hexadecimal form, and MakePrik decodes its own copy.
const std::string VaultKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const std::string OtherKey = "f0e1d2c3b4a5968778695a4b3c2d1e0ff0e1d2c3b4a5968778695a4b3c2d1e0f";
const std::string FolderKeyA = "a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0";
const std::string FolderKeyB = "5f5e5d5c5b5a595857565554535251504f4e4d4c4b4a49484746454443424140";

wxString Text(const std::string& utf8)
{
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8, so test data that is
    // broken on purpose cannot go through here.
    return wxString::FromUTF8(utf8);
}

std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

namespace
{
struct KeyPair
{
    CryptoPP::RSA::PrivateKey m_private;
    CryptoPP::RSA::PublicKey m_public;
    wxString m_privateHex;
};

// The pair is made on the first call and kept for the rest of the run, because generating 2048
// bits is slow and because a folder key encrypted with the public half must open with the private
// half in the sample vault. The key differs from run to run, so nothing derived from it can be
// compared with stored bytes.
const KeyPair& Keys()
{
    static const KeyPair keys = []
    {
        KeyPair pair;
        CryptoPP::AutoSeededRandomPool random;
        pair.m_private.GenerateRandomWithKeySize(random, 2048);
        pair.m_public = CryptoPP::RSA::PublicKey(pair.m_private);
        std::string der;
        CryptoPP::StringSink sink(der);
        // Save writes the key as DER, which is then turned into lower-case hexadecimal digits.
        pair.m_private.Save(sink);
        std::string hex;
        // Each filter owns the one passed to it by pointer and deletes it, so the objects made
        // with new need no delete. The argument true pumps all the data through at once, which
        // leaves the string complete after this line.
        CryptoPP::StringSource(der, true, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false));
        pair.m_privateHex = hex;
        return pair;
    }();
    return keys;
}

// Two digits give one byte, so a key of 64 digits becomes 32 bytes. The decoder passes over
// characters that are not hexadecimal digits without an error.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    CryptoPP::StringSource(hex, true, new CryptoPP::HexDecoder(new CryptoPP::StringSink(bytes)));
    return bytes;
}

// The view must hold at least four bytes, since the index is not checked. Each byte goes through
// unsigned char first: a byte of 0x80 or more could otherwise be negative and fill the upper bits
// with ones. The bytes 00 00 01 02 give 258.
std::uint32_t BigEndian(std::string_view bytes)
{
    return (std::uint32_t(static_cast<unsigned char>(bytes[0])) << 24) |
           (std::uint32_t(static_cast<unsigned char>(bytes[1])) << 16) |
           (std::uint32_t(static_cast<unsigned char>(bytes[2])) << 8) |
           std::uint32_t(static_cast<unsigned char>(bytes[3]));
}
} // namespace

wxString PrivateKeyHex()
{
    return Keys().m_privateHex;
}

// The private key's digits are put between two fixed markers, encrypted with AES in CBC mode and
// written as lower-case hexadecimal digits. The same arguments give the same result, as nothing
// random goes in.
wxString MakePrik(const wxString& privateKeyHex, const std::string& vaultKey)
{
    const std::string key = FromHex(vaultKey);
    const std::string plain = "KorvatinPrivateKey<" + Utf8(privateKeyHex) + ">KorvatinPrivateKey";
    // The key's bytes are also passed as the IV, of which AES reads the first 16. The 32 bytes of
    // the key select AES-256.
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption encryption(
        reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size(),
        reinterpret_cast<const CryptoPP::byte*>(key.data()));
    std::string hex;
    // The filter refers to the local cipher object and adds the padding for the last block.
    CryptoPP::StringSource(plain, true,
                           new CryptoPP::StreamTransformationFilter(
                               encryption, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false)));
    return Text(hex);
}

// Encrypts the folder key as it is given, so for the keys above it is the 64 digits that go in and
// not the 32 bytes. OAEP with SHA-1 leaves room for 214 bytes under a 2048-bit key. The padding is
// random: two calls give different text for the same key, so two sample vaults differ in this
// value.
wxString EncryptForUser(const std::string& folderKey)
{
    CryptoPP::AutoSeededRandomPool random;
    CryptoPP::RSAES_OAEP_SHA_Encryptor encryptor(Keys().m_public);
    std::string hex;
    CryptoPP::StringSource(
        folderKey, true,
        new CryptoPP::PK_EncryptorFilter(random, encryptor,
                                         new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false)));
    return Text(hex);
}

std::string Cipher(const std::string& key, const std::string& plain)
{
    return Encrypt(key, plain);
}

// Puts the prefix and the Base64 layer around a raw blob; BlobOfBody takes both off again.
std::string BlobText(std::string_view blob)
{
    return "KVB64" + Base64Encode(blob);
}

// The version chunk comes first, so callers supply only the chunks after it.
std::string BlobWith(const BlobWriter& rest, const std::string& version)
{
    BlobWriter blob;
    blob.Chunk("KVAV", version);
    blob.Append(rest.View());
    return BlobText(blob.View());
}

// Undoes an export layer by layer: the cipher, the prefix of five characters and the Base64 text.
// Text without the prefix, empty text included, throws, so a wrong layer is noticed here and not
// later as odd chunks.
std::string BlobOfBody(const std::string& body, const std::string& key)
{
    const SecureBytes plain = Decrypt(key, body, true, false);
    std::string text(plain.begin(), plain.end());
    if (!text.starts_with("KVB64"))
        throw std::runtime_error("export body does not hold KVB64");
    const SecureBytes blob = Base64Decode(text.substr(5));
    return std::string(blob.begin(), blob.end());
}

// A chunk is a tag of four bytes, a big-endian length of four bytes and the payload. For "KVAV"
// with the payload "93" the length is 2 and the chunk takes 10 bytes. An empty blob gives no
// chunks.
std::vector<Chunk> Chunks(std::string_view blob)
{
    std::vector<Chunk> chunks;
    std::size_t position = 0;
    while (position + 8 <= blob.size())
    {
        const std::uint32_t length = BigEndian(blob.substr(position + 4));
        if (position + 8 + length > blob.size())
            throw std::runtime_error("chunk runs past the blob");
        // The last member is the offset just past this chunk, which is also where the next one
        // starts.
        chunks.push_back({std::string(blob.substr(position, 4)),
                          std::string(blob.substr(position + 8, length)), position + 8 + length});
        position += 8 + length;
    }
    // One to seven leftover bytes cannot hold a chunk head; they end the loop and are refused
    // here.
    if (position != blob.size())
        throw std::runtime_error("bytes after the last chunk");
    return chunks;
}

// An item is a big-endian length of four bytes and that many bytes of content. Unlike Chunks this
// does not throw: substr shortens an item whose length runs past the end, and up to three leftover
// bytes are ignored. Tests therefore check the number of items themselves.
std::vector<std::string> Items(std::string_view payload)
{
    std::vector<std::string> items;
    std::size_t position = 0;
    while (position + 4 <= payload.size())
    {
        const std::uint32_t length = BigEndian(payload.substr(position));
        items.emplace_back(payload.substr(position + 4, length));
        position += 4 + length;
    }
    return items;
}

// Writes the first items of a site entry in their fixed order. Items carry no names, so a reader
// can tell them apart only by position and the table must keep its order. A count below 29 gives a
// shortened entry: with 4 it ends after "url". A larger count stops at 29.
BlobWriter AccountItems(const std::string& key, const Attributes& attributes, std::size_t count)
{
    static const char* const names[] = {
        "aid",           "name",       "group",          "url",        "extra",          "fav",
        "sharedfromaid", "username",   "password",       "pwprotect",  "genpw",          "sn",
        "last_touch",    "autologin",  "never_autofill", "realm",      "fiid",           "custom_js",
        "submit_id",     "captcha_id", "urid",           "basic_auth", "method",         "action",
        "groupid",       "deleted",    "attachid",       "attachname", "individualshare"};
    BlobWriter items;
    for (std::size_t i = 0; i < count && i < 29; ++i)
    {
        // As a std::string the name is compared by its text; comparing two character pointers
        // would compare addresses.
        const std::string name = names[i];
        const std::string_view value = attributes.Get(std::string_view(name));
        if (name == "url")
            items.HexItem(value);
        else if (name == "name" || name == "group" || name == "extra" || name == "username" ||
                 name == "password" || name == "realm")
            items.EncryptedItem(key, value);
        else
            items.TextItem(value);
    }
    return items;
}

// The caller decides about encryption, not the type, so a test can also write a value in the form
// that does not suit its type. The last two of the five items are fixed.
BlobWriter FieldItems(const std::string& key, std::string_view name, std::string_view type,
                      std::string_view value, bool encrypted)
{
    BlobWriter items;
    items.TextItem(name);
    items.TextItem(type);
    if (encrypted)
        items.EncryptedItem(key, value);
    else
        items.TextItem(value);
    items.TextItem("0");
    items.TextItem("form");
    return items;
}

// Fixtures hold readable tokens instead of cipher text, and these are replaced under the given
// key. The token "{hex:AB}" becomes "4142", and "{enc:...}" becomes the encrypted text. Any other
// token throws, so a typing error in a fixture is noticed, and plain braces cannot appear in it.
std::string ExpandedFixture(const std::string& name, const std::string& key)
{
    std::string text = ReadFile(std::string(BRIMEL_TEST_FIXTURES) + "/vault/" + name);
    std::string out;
    std::size_t position = 0;
    while (true)
    {
        const std::size_t open = text.find('{', position);
        if (open == std::string::npos)
            break;
        const std::size_t close = text.find('}', open);
        // Copies the text between the previous token and this one unchanged.
        out.append(text, position, open - position);
        const std::string token = text.substr(open + 1, close - open - 1);
        if (token.starts_with("enc:"))
            out += Cipher(key, token.substr(4));
        else if (token.starts_with("hex:"))
            out += bin2hex(token.substr(4));
        else
            throw std::runtime_error("unknown fixture token " + token);
        position = close + 1;
    }
    // The rest after the last token, or the whole text if there was none.
    out.append(text, position);
    return out;
}

std::vector<wxString> Reports()
{
    std::vector<wxString> texts;
    for (const wxString& entry : Diagnostics::BufferedEntries())
    {
        // "<seconds>_KVMSG_<kind>_KVMSG_<text>_KVMSG_"
        const int first = entry.Find("_KVMSG_");
        // The separator has 7 characters. From "12_KVMSG_E_KVMSG_lost_KVMSG_" this step leaves
        // "E_KVMSG_lost_KVMSG_", the next leaves "lost_KVMSG_", and cutting 7 characters from the
        // end leaves "lost". A separator inside the text itself survives, as the end is cut by
        // length and not by search.
        wxString rest = entry.Mid(first + 7);
        rest = rest.Mid(rest.Find("_KVMSG_") + 7);
        texts.push_back(rest.Left(rest.length() - 7));
    }
    return texts;
}

// The whole text must match; a report that merely contains it does not count.
bool Reported(const wxString& text)
{
    for (const wxString& report : Reports())
    {
        if (report == text)
            return true;
    }
    return false;
}

// Items have fixed places, so an attribute an entry lacks still takes up an empty item and may
// come back as an empty value. Dropping empty values on both sides makes absent and empty equal,
// which also means that the comparisons cannot tell the two apart.
Attributes NonEmpty(const Attributes& attributes)
{
    Attributes result;
    for (const auto& [name, value] : attributes)
    {
        if (!value.empty())
            result.Set(name, value);
    }
    return result;
}

// Entries, field groups and fields are compared by position, so a changed order fails too. The
// sizes are asserted first because the loops index both sides. A failed ASSERT leaves only this
// function, and the calling test goes on.
void ExpectSameAccounts(const std::vector<Account>& actual, const std::vector<Account>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        SCOPED_TRACE(testing::Message()
                     << "account " << i << " " << expected[i].m_attributes.GetText("name"));
        EXPECT_EQ(actual[i].m_application, expected[i].m_application);
        EXPECT_EQ(NonEmpty(actual[i].m_attributes), NonEmpty(expected[i].m_attributes));
        ASSERT_EQ(actual[i].m_fieldGroups.size(), expected[i].m_fieldGroups.size());
        for (std::size_t g = 0; g < actual[i].m_fieldGroups.size(); ++g)
        {
            const FieldGroup& got = actual[i].m_fieldGroups[g];
            const FieldGroup& want = expected[i].m_fieldGroups[g];
            EXPECT_EQ(NonEmpty(got.m_attributes), NonEmpty(want.m_attributes));
            ASSERT_EQ(got.m_fields.size(), want.m_fields.size());
            for (std::size_t f = 0; f < got.m_fields.size(); ++f)
                EXPECT_EQ(NonEmpty(got.m_fields[f]), NonEmpty(want.m_fields[f])) << "field " << f;
        }
    }
}

// The values are compared exactly here, without dropping empty ones. This includes the encrypted
// key and name, which must therefore pass through an export unchanged and not be encrypted anew.
void ExpectSameShares(const std::vector<Share>& actual, const std::vector<Share>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "share " << i);
        EXPECT_EQ(actual[i].m_id, expected[i].m_id);
        EXPECT_EQ(actual[i].m_encryptedKey, expected[i].m_encryptedKey);
        EXPECT_EQ(actual[i].m_encryptedName, expected[i].m_encryptedName);
        EXPECT_EQ(actual[i].m_readOnly, expected[i].m_readOnly);
        EXPECT_EQ(actual[i].m_fullAccess, expected[i].m_fullAccess);
        EXPECT_EQ(actual[i].m_name, expected[i].m_name);
        EXPECT_EQ(actual[i].m_key, expected[i].m_key);
        EXPECT_EQ(actual[i].m_keyUnderVaultKey, expected[i].m_keyUnderVaultKey);
    }
}

namespace
{
// The last argument decides the chunk a written field gets: "ACOF" for an other field and "ACFL"
// for the rest.
Attributes Field(const char* name, const char* type, const std::string& value, const char* checked,
                 bool otherField)
{
    return {{"name", name},       {"type", type},        {"value", Text(value)},
            {"checked", checked}, {"formname", "login"}, {"otherfield", otherField ? "1" : "0"}};
}

// Leaves the entry without a field group; AddFields adds one where a site has form fields.
Account Site(const Attributes& attributes)
{
    Account account;
    account.m_attributes = attributes;
    return account;
}

// The field group the reader makes for a site: the entry's user name, password and url.
void AddFields(Account& account, std::vector<Attributes> fields)
{
    FieldGroup group;
    // The values are copied at this moment, so the entry's attributes must be set before and later
    // changes do not reach the group.
    group.m_attributes = {{"u", account.m_attributes.GetText("username")},
                          {"p", account.m_attributes.GetText("password")},
                          {"url", account.m_attributes.GetText("url")}};
    group.m_fields = std::move(fields);
    account.m_fieldGroups.push_back(std::move(group));
}

// Takes id and name from the folder, which must be filled in first. The folder's id serves both as
// the marker's own "aid" and as its link to the folder.
Account Marker(const Share& share)
{
    return Site({{"aid", share.m_id},
                 {"group", share.m_name},
                 {"url", FolderMarkerUrl},
                 {"sharefolderid", share.m_id}});
}
} // namespace

// Entries outside folders come first, then for each folder its marker and its entries. An export
// reads back in this order, and ExpectSameAccounts compares by position, so a new entry belongs in
// the matching section. Tests also rely on positions and counts, such as 12 entries in all and
// "Shop" in second place. The argument sets only the flag in the vault, not the cipher mode.
Vault SampleVault(bool cbc)
{
    Vault vault;
    // Becomes the payload of the "KVAV" chunk.
    vault.m_attributes.Set("accts_version", "93");
    vault.m_cbcMode = cbc;
    // The flags are mixed so that a shifted or reversed order would show.
    vault.m_securityPrompts = {false, true, false, true, false, false, true, false, true};
    vault.m_privateKey = PrivateKeyHex();
    vault.m_encryptedPrivateKey = MakePrik(PrivateKeyHex(), VaultKey);

    // A site with every attribute and form fields of every type, plain and "other" fields.
    Account bank = Site({{"aid", "1001"},
                         {"name", "Bank"},
                         {"group", "Finance"},
                         {"url", "https://bank.example/login?a=1&b=2"},
                         {"extra", Text("Branch 12\nCounter \"3\", ask for Zoë")},
                         {"fav", "1"},
                         {"username", "alice"},
                         {"password", Text("s3cr€t, \"quoted\"")},
                         {"pwprotect", "1"},
                         {"genpw", "1"},
                         {"sn", "0"},
                         {"last_touch", "1700000001"},
                         {"autologin", "1"},
                         {"never_autofill", "0"},
                         {"realm", Text("Realm Ü")},
                         {"fiid", "11"},
                         {"custom_js", "alert(1)"},
                         {"submit_id", "go"},
                         {"captcha_id", "cap"},
                         {"urid", "7"},
                         {"basic_auth", "0"},
                         {"method", "post"},
                         {"action", "/login"},
                         {"groupid", "3"},
                         {"deleted", "0"},
                         {"attachid", "44"},
                         {"attachname", "scan.pdf"},
                         {"individualshare", "0"},
                         {"save_all", "0"}});
    // The password field holds a different value from the entry's own password, so a mix-up
    // between the two would show. Three of the eight fields are other fields: mail, token and
    // remember.
    AddFields(bank,
              {Field("user", "text", "alice", "0", false), Field("pass", "password", "s3cr€t", "0", false),
               Field("mail", "email", "alice@example.org", "0", true),
               Field("memo", "textarea", "two\nlines", "0", false),
               Field("token", "hidden", "t0k3n", "0", true), Field("remember", "checkbox", "on", "1", true),
               Field("plan", "radio", "gold", "1", false), Field("country", "select-one", "CH", "0", false)});
    vault.m_accounts.push_back(bank);

    // An "other" field first: the entry has credentials, so "save_all" is "0".
    Account shop = Site({{"aid", "1002"},
                         {"name", "Shop"},
                         {"group", "Finance"},
                         {"url", "https://shop.example/"},
                         {"username", "bob"},
                         {"password", "hunter2"},
                         {"sn", "0"},
                         {"save_all", "0"}});
    AddFields(shop, {Field("q", "text", "search", "0", true), Field("pin", "password", "0000", "0", false)});
    vault.m_accounts.push_back(shop);

    // A secure note, marked by "sn"; it has no credentials and no field group.
    vault.m_accounts.push_back(Site({{"aid", "1003"},
                                     {"name", "Wifi"},
                                     {"group", NoGroupName()},
                                     {"url", "http://sn"},
                                     {"extra", "WPA key: correct horse"},
                                     {"sn", "1"}}));
    // A site with credentials but without form fields. It has no field group, so its user name and
    // password come from its attributes.
    vault.m_accounts.push_back(Site({{"aid", "1004"},
                                     {"name", "Forum"},
                                     {"group", NoGroupName()},
                                     {"url", "https://forum.example/"},
                                     {"username", "carol"},
                                     {"password", "pw"},
                                     {"sn", "0"}}));

    Account editor;
    editor.m_application = true;
    // Of these 17 attributes the last two, user name and password, repeat the values of the fields
    // "edit1" and "edit2" below; the written "AACT" chunk has 15 items.
    editor.m_attributes = {{"appaid", "77"},
                           {"appname", Text("C:\\Programme\\Éditeur\\edit.exe")},
                           {"extra", "licence key inside"},
                           {"name", "Editor"},
                           {"group", "Tools"},
                           {"last_touch", "1700000002"},
                           {"fiid", "12"},
                           {"pwprotect", "1"},
                           {"fav", "1"},
                           {"wintitle", "Log in"},
                           {"wininfo", "dialog"},
                           {"exeversion", "2.1"},
                           {"autologin", "0"},
                           {"warnversion", "1"},
                           {"exehash", "abcdef"},
                           {"username", "dave"},
                           {"password", "app-pw"}};
    FieldGroup appFields;
    // The group of an application carries its "appname" where that of a site carries the url.
    appFields.m_attributes = {
        {"appname", editor.m_attributes.GetText("appname")}, {"u", "dave"}, {"p", "app-pw"}};
    appFields.m_fields = {{{"id", "edit1"}, {"value", "dave"}, {"type", ""}},
                          {{"id", "edit2"}, {"value", "app-pw"}, {"type", "password"}},
                          {{"id", "combo"}, {"value", "EU"}, {"type", "combo"}}};
    editor.m_fieldGroups.push_back(appFields);
    vault.m_accounts.push_back(editor);

    // An application with few attributes and no fields, written as a single "AACT" chunk.
    Account bare;
    bare.m_application = true;
    bare.m_attributes = {
        {"appaid", "78"}, {"appname", "tool.exe"}, {"name", "Tool"}, {"group", NoGroupName()}};
    vault.m_accounts.push_back(bare);

    // "Team": read-only, its key only under RSA.
    Share team;
    team.m_id = "101";
    team.m_key = Text(FolderKeyA);
    team.m_name = "Team";
    // Opens only with the private key stored in this vault, as both come from the same key pair.
    // m_keyUnderVaultKey stays empty, which leaves the reader no other way to this folder's key.
    team.m_encryptedKey = EncryptForUser(FolderKeyA);
    team.m_encryptedName = Text(Cipher(FolderKeyA, "Team"));
    team.m_readOnly = true;
    team.m_fullAccess = true;
    vault.m_shares.push_back(team);
    // The marker goes directly before the entries of its folder, where the reader puts it.
    vault.m_accounts.push_back(Marker(team));
    // The group names a subfolder of "Team", so the export has to cut the folder name and the
    // reader has to put it back.
    Account ops = Site({{"aid", "2001"},
                        {"name", "Server"},
                        {"group", "Team\\Ops"},
                        {"url", "ssh://server.example"},
                        {"username", "root"},
                        {"password", "toor"},
                        {"sn", "0"},
                        {"sharefolderid", "101"},
                        {"save_all", "0"}});
    AddFields(ops, {Field("login", "text", "root", "0", false)});
    vault.m_accounts.push_back(ops);
    vault.m_accounts.push_back(Site({{"aid", "2002"},
                                     {"name", "Team note"},
                                     {"group", "Team"},
                                     {"url", "http://sn"},
                                     {"extra", "door code 1234"},
                                     {"sn", "1"},
                                     {"sharefolderid", "101"}}));

    // "Family Ü": without full access, its key under the vault key; the RSA value does not open it.
    Share family;
    family.m_id = "202";
    family.m_key = Text(FolderKeyB);
    family.m_name = Text("Family Ü");
    family.m_encryptedKey = "00ff";
    // The name is encrypted under the folder's own key, so it can be read only after that key has
    // been opened. Its non-ASCII letter takes the text through UTF-8 as well.
    family.m_encryptedName = Text(Cipher(FolderKeyB, "Family Ü"));
    family.m_readOnly = false;
    family.m_fullAccess = false;
    // The key is encrypted in its hexadecimal form, the same form that m_key holds.
    family.m_keyUnderVaultKey = Text(Cipher(VaultKey, FolderKeyB));
    vault.m_shares.push_back(family);
    vault.m_accounts.push_back(Marker(family));
    vault.m_accounts.push_back(Site({{"aid", "3001"},
                                     {"name", "Streaming"},
                                     {"group", Text("Family Ü\\Media")},
                                     {"url", "https://tv.example/"},
                                     {"username", "family"},
                                     {"password", "popcorn"},
                                     {"sn", "0"},
                                     {"sharedfromaid", "1"},
                                     {"sharefolderid", "202"}}));
    // The copy keeps the name "Editor" and the field group, so a search by name meets the entry in
    // "Tools" first. Being the last entry, it is also the one that a pop_back on the entries
    // removes.
    Account shared = editor;
    shared.m_attributes.Set("appaid", "79");
    shared.m_attributes.Set("group", Text("Family Ü"));
    shared.m_attributes.Set("sharedfromaid", "1");
    shared.m_attributes.Set("sharefolderid", "202");
    vault.m_accounts.push_back(shared);
    return vault;
}

// Reports, recorded prompts, failure notices and the mode source belong to the whole process, so
// what an earlier test left is cleared here. A derived fixture with its own SetUp has to call this
// one. Without a mode source the field cipher writes ECB.
void VaultFixture::SetUp()
{
    Diagnostics::ResetForTests();
    RecordingPrompts::Installed().Clear();
    FailureNotices::ResetForTests();
    SetCbcModeSource(nullptr);
}

void VaultFixture::TearDown()
{
    // Takes the mode back, so that CBC does not reach a later test that does not use this fixture.
    SetCbcModeSource(nullptr);
    Diagnostics::ResetForTests();
}

void VaultFixture::UseCbc(bool cbc)
{
    // The flag is captured by value because the function is kept after this call returns. It stays
    // in force until the next call or TearDown.
    SetCbcModeSource([cbc] { return cbc; });
}
} // namespace VaultTest
