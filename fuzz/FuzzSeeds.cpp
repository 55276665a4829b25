/*
 * Builds sample inputs with the program's own serialisers and ciphers, then stores each one as a
 * file that a fuzz target of the same name starts from. A sample vault and a hand-written XML
 * document are the base material; helpers wrap them in the outer layers a local file, a typed copy
 * or an extension cache adds. The cipher mode is process-wide state set through SetCbcModeSource,
 * so the mode must be chosen before the text is encrypted, and main switches it between groups of
 * seeds. The output folder is shared state too, set before the first seed is written.
 */
#include "FuzzLocalHost.h"
#include "FuzzTarget.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "crypto/KeyDerivation.h"
#include "crypto/Sha2.h"
#include "session/SettingsStore.h"
#include "vault/BlobWriter.h"
#include "vault/Vault.h"
#include "vault/VaultExport.h"
#include "vault/YubikeyOffline.h"

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/modes.h>

#include <sqlite3.h>
#include <wx/init.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

// Writes the seed corpora below the folder given as argument (fuzz/corpus): small inputs made by the
// program's own writers under the fuzzers' fixed key, one folder per target.
namespace
{
std::filesystem::path outFolder;

// The target name becomes the folder name, so it must match the name given to BRIMEL_FUZZ_TARGET.
// A seed of the same name is overwritten on a second run, while files under other names stay in
// the folder.
void Seed(const std::string& target, const std::string& name, std::string_view bytes)
{
    const std::filesystem::path folder = outFolder / target;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string Key()
{
    return FuzzKeyUtf8();
}

// A folder key of 64 hexadecimal digits.
const std::string folderKey = "a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0";

// The "PRIK" value: a private-key text between its markers, AES-256-CBC under the vault key with the
// first 16 key bytes as IV, in hexadecimal. The folder keys travel under the vault key as well, so the
// key text itself is never used for RSA here.
std::string Prik()
{
    // The cipher needs the raw key bytes, not their hexadecimal text. Passing the key pointer
    // again as the IV makes the cipher read its first block, 16 bytes.
    const SecureBytes key = LibraryHexDecode(Key());
    const std::string plain = "KorvatinPrivateKey<3082010a0282010100>KorvatinPrivateKey";
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption encryption(key.data(), key.size(), key.data());
    std::string hex;
    // The nested filters are owned by the source, which pumps the whole text through them at once.
    // Default padding fills the last block: the 56 characters become 64 bytes, written as 128
    // lower-case digits.
    CryptoPP::StringSource(plain, true,
                           new CryptoPP::StreamTransformationFilter(
                               encryption, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false)));
    return hex;
}

// Leaves the cipher mode source set to the given mode after it returns, so a caller that
// serialises the vault straight away encrypts in the mode the vault itself records.
Vault SampleVault(bool cbc)
{
    // Set before the share below is encrypted. The lambda holds its own copy of the flag because
    // it outlives this call.
    SetCbcModeSource([cbc] { return cbc; });
    Vault vault;
    vault.m_cbcMode = cbc;
    vault.m_attributes.Set("accts_version", "42");
    vault.m_securityPrompts = {true, false, true, false, true, false, false, true, false};

    Account site;
    // The values carry characters with a meaning in the formats written later: a backslash between
    // group levels, and a comma and quotes that CSV has to quote.
    site.m_attributes = {{"aid", "101"},
                         {"name", "Bank"},
                         {"group", "Finance\\Cards"},
                         {"url", "https://bank.example/login?a=1"},
                         {"extra", "note, \"quoted\""},
                         {"username", "alice"},
                         {"password", "s3cret"},
                         {"fav", "1"},
                         {"last_touch", "1700000000"}};
    FieldGroup login;
    // The three fields differ in shape: a plain one, one marked as "otherfield", and a checkbox
    // with its "checked" attribute.
    login.m_attributes = {{"u", "alice"}, {"p", "s3cret"}, {"url", "https://bank.example/login?a=1"}};
    login.m_fields.push_back({{"name", "user"}, {"type", "text"}, {"value", "alice"}});
    login.m_fields.push_back({{"name", "pin"}, {"type", "password"}, {"value", "1234"}, {"otherfield", "1"}});
    login.m_fields.push_back({{"name", "remember"}, {"type", "checkbox"}, {"value", "on"}, {"checked", "1"}});
    site.m_fieldGroups.push_back(login);
    vault.m_accounts.push_back(site);

    Account note;
    // A note rather than a site: the placeholder address and the "sn" mark go together, the name
    // has a non-ASCII letter, and the text spans two lines.
    note.m_attributes = {{"aid", "102"},       {"name", wxString::FromUTF8("Wifi Zo\xc3\xab")},
                         {"url", "http://sn"}, {"extra", "NoteType:Wifi\nKey:abc"},
                         {"sn", "1"},          {"group", ""}};
    vault.m_accounts.push_back(note);

    Account application;
    // Applications use "appaid" where sites use "aid", and their fields are named by "id" instead
    // of "name".
    application.m_application = true;
    application.m_attributes = {
        {"appaid", "103"}, {"appname", "mail.exe"}, {"name", "Mail"}, {"group", "Apps"}, {"extra", "x"}};
    FieldGroup appFields;
    appFields.m_fields.push_back({{"id", "edit1"}, {"type", "edit"}, {"value", "bob"}});
    application.m_fieldGroups.push_back(appFields);
    vault.m_accounts.push_back(application);

    Share share;
    share.m_id = "7";
    share.m_name = "Team";
    share.m_key = folderKey;
    // Two layers: the folder's name is encrypted under the folder key, and that key under the
    // vault key. A reader must recover the folder key before it can read the name.
    share.m_encryptedName = Encrypt(folderKey, "Team");
    share.m_keyUnderVaultKey = Encrypt(Key(), folderKey);
    share.m_readOnly = true;
    vault.m_shares.push_back(share);
    vault.m_encryptedPrivateKey = Prik();

    Account shared;
    // Tied to the share above twice: "sharefolderid" equals its id "7", and the group path begins
    // with its name "Team".
    shared.m_attributes = {
        {"aid", "201"},        {"name", "Router"},    {"group", "Team\\Net"}, {"url", "http://10.0.0.1"},
        {"username", "admin"}, {"password", "admin"}, {"sharefolderid", "7"}};
    vault.m_accounts.push_back(shared);
    return vault;
}

// The decrypted export body: "KVB64" and the base64 of the blob.
std::string BlobText(const Vault& vault)
{
    // SerialiseVault returns the body encrypted under the vault key; this takes off that outer
    // layer again, the same way the parse_blob target does.
    const SecureBytes plain = Decrypt(Key(), SerialiseVault(vault, FuzzKeyText()), true, false);
    return std::string(ByteView(plain));
}

std::string XmlDocument(bool cbc)
{
    // The mode source and the "cbc" attribute written below come from the same flag, so the
    // encrypted values agree with what the document declares. The source stays set after the
    // return.
    SetCbcModeSource([cbc] { return cbc; });
    auto enc = [](const char* text) { return Encrypt(Key(), text); };
    auto hex = [](const char* text) { return bin2hex(text); };
    // Names, groups, notes and login values are encrypted one by one and addresses are
    // hexadecimal, while the checkbox value stays plain. The second account is a self-closing note
    // without a login.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response>\n<accounts accts_version=\"93\" cbc=\"" +
           std::string(cbc ? "1" : "0") + "\">\n<account name=\"" + enc("Bank") +
           "\" urid=\"5\" id=\"1001\" url=\"" + hex("https://bank.example/") +
           "\" m=\"0\" http=\"0\" fav=\"1\" favico=\"\" autologin=\"0\" basic_auth=\"0\" group=\"" +
           enc("Finance") + "\" fiid=\"9\" genpw=\"0\" extra=\"" + enc("branch 12") +
           "\" isbookmark=\"0\" never_autofill=\"0\" last_touch=\"1700000001\" sharedfromaid=\"\" sn=\"0\">\n"
           "<login u=\"" +
           enc("alice") + "\" p=\"" + enc("s3cret") + "\" url=\"" + hex("https://bank.example/") +
           "\" urid=\"5\" submit_id=\"go\" captcha_id=\"\" custom_js=\"\" o=\"\">\n<field name=\"user\" "
           "type=\"text\" value=\"" +
           enc("alice") + "\"/>\n<otherfield name=\"pin\" type=\"password\" value=\"" + enc("1234") +
           "\"/>\n<field name=\"keep\" type=\"checkbox\" value=\"on\" checked=\"1\"/>\n</login>\n</account>\n"
           "<account name=\"" +
           enc("Wifi") + "\" id=\"1002\" url=\"" + hex("http://sn") + "\" group=\"\" extra=\"" + enc("key") +
           "\" sn=\"1\"/>\n</accounts>\n</response>\n";
}
// The local data files: "iterations=" with the start-up count, then the data under the fixed key.
std::string IterationsPrefix(std::int32_t count = IterationCount())
{
    return "iterations=" + std::to_string(count) + ";";
}

std::string LocalFile(const std::string& plain)
{
    // The prefix stays in clear in front of the cipher text, where it can be read before there is
    // a key.
    return IterationsPrefix() + Encrypt(Key(), plain);
}

// The browser extension's blob copy: "KVAV" and "ENCU" with the address under the key.
std::string BlobCopy()
{
    BlobWriter blob;
    blob.Chunk("KVAV", "5");
    blob.Chunk("ENCU", Encrypt(Key(), FuzzEmail().utf8_string()));
    return std::string(blob.View());
}

// A typed copy: the type line, then the XML document without its declaration under `innerKey`.
std::string TypedCopy(const char* type, const wxString& innerKey, const std::string& document)
{
    // Two layers of encryption: the typed document under the inner key, then the whole text under
    // the fixed key with the clear prefix in front.
    return LocalFile(EncryptWrapped(innerKey.utf8_string(), document, true, type));
}

// An extension cache database (small pages) with the given "accts" data for the fuzzers' address
// and a row of another address.
std::string CacheDatabase(const std::string& data)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "brimel-seed-cache.db";
    // A leftover database would already hold the table, and the creation below would fail.
    std::filesystem::remove(path);
    sqlite3* database = nullptr;
    sqlite3_open(path.c_str(), &database);
    // The page size has to be set before the first table is created to take effect. 512 bytes is
    // the smallest SQLite allows and keeps the seed short.
    sqlite3_exec(database,
                 "pragma page_size = 512; create table KorvatinData (data text, username_hash text, type "
                 "text)",
                 nullptr, nullptr, nullptr);
    const std::string hash = Sha256Hex(FuzzEmail()).utf8_string();
    const std::string otherHash = Sha256Hex("someone@else.invalid").utf8_string();
    // Only the middle row matches both the hash and the type. The first has the right type for
    // another address, the last the right address with another type.
    const std::string rows[][3] = {
        {"other", otherHash, "accts"}, {data, hash, "accts"}, {"x", hash, "prefs"}};
    for (const auto& row : rows)
    {
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(database, "insert into KorvatinData values (?1, ?2, ?3)", -1, &insert, nullptr);
        // SQLite numbers its parameters from 1, hence the offset. SQLITE_TRANSIENT makes it take
        // its own copy of the text.
        for (int i = 0; i < 3; ++i)
            sqlite3_bind_text(insert, i + 1, row[i].data(), static_cast<int>(row[i].size()),
                              SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // An unfinalised statement would make sqlite3_close refuse to close the database.
        sqlite3_finalize(insert);
    }
    sqlite3_close(database);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: brimel_fuzz_seeds CORPUS_FOLDER\n";
        return 2;
    }
    wxInitializer initializer;
    outFolder = argv[1];

    for (bool cbc : {false, true})
    {
        const std::string mode = cbc ? "cbc" : "ecb";
        const std::string text = BlobText(SampleVault(cbc));
        // The parse_blob target adds "KVB64" and the base64 coding itself, so the five-character
        // mark is cut off and the rest decoded.
        const SecureBytes blob = Base64Decode(std::string_view(text).substr(5));
        Seed("parse_blob", "sample_" + mode, ByteView(blob));
        Seed("parse_xml", "blob_" + mode, text);
        Seed("parse_xml", "declared_blob_" + mode, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + text);
        Seed("parse_xml", "document_" + mode, XmlDocument(cbc));
        Seed("parse_xml_document", "document_" + mode, XmlDocument(cbc));
    }
    Seed("parse_xml_document", "empty_accounts", "<response><accounts accts_version=\"1\"/></response>");

    Seed("reply_parse", "ok",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><korvatin rc=\"OK\" "
         "sessionid=\"0123456789abcdef0123456789\"><ok aid=\"5\"/></korvatin>");
    Seed("reply_parse", "error",
         "<korvatin rc=\"ERROR\" errorcode=\"yubikeyrequired\" "
         "errordesc=\"A YubiKey is required\"/>");
    Seed("reply_parse", "iterations", "<korvatin rc=\"OK\"><error iterations=\"5000\"/></korvatin>");

    SetCbcModeSource([] { return false; });
    const std::string ecb = Encrypt(Key(), "user@example.com");
    SetCbcModeSource([] { return true; });
    const std::string cbcText = Encrypt(Key(), "a password of some length");
    const SecureBytes raw = Base64Decode(ecb);
    // The first byte is the flag byte of the decrypt target: 1 and 2 set the two flags of Decrypt,
    // 4 the one of DecryptWrapped, so 5 sets the first and the last.
    Seed("decrypt", "ecb_text", "\x01" + ecb);
    Seed("decrypt", "cbc_text", "\x01" + cbcText);
    Seed("decrypt", "cbc_flag", "\x02" + cbcText);
    // A literal "\0" would count as an empty string, so the zero flag byte is built by length.
    Seed("decrypt", "ecb_raw", std::string(1, '\0') + std::string(ByteView(raw)));
    Seed("decrypt", "wrapped",
         "\x05" + EncryptWrapped(Key(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response/>", true, ""));

    Seed("codings", "base64", Base64Encode("any bytes \x01\x02\xff"));
    Seed("codings", "hex", bin2hex("https://example.com/"));

    SettingsStore::Map settings;
    // Covers a record with two values, one with a non-ASCII and an empty value, and one with no
    // values at all.
    settings["dbemail"] = {"alice@example.com", "bob@example.com"};
    settings["dbsearchhistory"] = {wxString::FromUTF8("Zo\xc3\xab"), ""};
    settings["dbempty"] = {};
    Seed("settings", "store", FormatSettings(settings).utf8_string());

    Seed("share_keys", "prik", Prik());

    const std::string document = XmlDocument(false);
    SetCbcModeSource([] { return false; });
    const std::string blobText = BlobText(SampleVault(false));
    Seed("local_data", "xml_ecb", LocalFile(document));
    Seed("local_data", "blob_text", LocalFile(blobText));
    // Here the prefix sits inside the encrypted text and nothing stands in clear before it.
    Seed("local_data", "inner_prefix", Encrypt(Key(), IterationsPrefix() + "<response/>"));
    // The prefix names 1000 iterations, yet the data is still under the fixed key, which the host
    // uses whatever the count.
    Seed("local_data", "other_count", IterationsPrefix(1000) + Encrypt(Key(), "<response/>"));
    Seed("local_data", "blob_copy", IterationsPrefix() + BlobCopy());
    Seed("local_data", "blob_copy_base64", IterationsPrefix() + Base64Encode(BlobCopy()));
    // The inner keys of the typed copies must match the answers of FuzzLocalHost: the fixed key
    // text for the Mirelo dialog, and the key derived from FuzzYubikeyCode for the offline YubiKey
    // copy.
    Seed("local_data", "mirelo_offline", TypedCopy("mirelooffline", FuzzKeyText(), document));
    Seed("local_data", "yubikey_offline",
         TypedCopy("yubikeyoffline", YubikeyOfflineKey(FuzzYubikeyCode()), document));
    Seed("local_data", "mirelo_online", TypedCopy("mireloonline", FuzzKeyText(), document));
    Seed("local_data", "yubikey_online", TypedCopy("yubikeyonline", FuzzKeyText(), document));
    SetCbcModeSource([] { return true; });
    // Only the outer layer is CBC here; the document inside was built earlier in ECB and still
    // declares cbc="0".
    Seed("local_data", "xml_cbc", LocalFile(document));
    SetCbcModeSource([] { return false; });

    Seed("cache_database", "accts", CacheDatabase(LocalFile("<response/>")));
    Seed("cache_database", "blob_copy", CacheDatabase(IterationsPrefix() + Base64Encode(BlobCopy())));

    // The literal is split because a hexadecimal escape takes in every hexadecimal digit after it,
    // and the "c" of "cher" is one. The other split literals below have the same reason.
    Seed("url_host", "international",
         "https://b\xc3\xbc"
         "cher.example/path?q=1");
    Seed("url_host", "encoded_port", "http://xn--bcher-kva.example:8080/");
    Seed("url_host", "trailing_dot", "ftp://\xe4\xbe\x8b\xe5\xad\x90.\xe6\xb5\x8b\xe8\xaf\x95./");
    Seed("url_host", "bare", "site.example");
    Seed("url_host", "query_fragment_user",
         "https://user:pw@B\xc3\x9c"
         "CHER.example?ref=x#top");
    // The target skips its ASCII check for an IP literal, but the non-ASCII path must still come
    // through unchanged.
    Seed("url_host", "ipv6_literal", "http://[::1]:8080/k\xc3\xa4se");
    Seed("valid_email", "plain", "someone@example.com");
    // Blanks and capitals give the normalising step something to change.
    Seed("valid_email", "typed", " Some.One@Example.COM ");
    Seed("valid_email", "international",
         "z\xc3\xb6"
         "e@exampl\xc3\xa9.org");
    std::cout << "seeds written to " << outFolder << "\n";
    return 0;
}
