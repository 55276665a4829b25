#include "FuzzTarget.h"

#include "app/SettingsStore.h"
#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "vault/Vault.h"
#include "vault/VaultExport.h"

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/modes.h>

#include <wx/init.h>

#include <filesystem>
#include <fstream>
#include <iostream>

// Writes the seed corpora below the folder given as argument (fuzz/corpus): small inputs made by the
// program's own writers under the fuzzers' fixed key, one folder per target.
namespace
{
std::filesystem::path outFolder;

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
    const SecureBytes key = LibraryHexDecode(Key());
    const std::string plain = "KorvatinPrivateKey<3082010a0282010100>KorvatinPrivateKey";
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption encryption(key.data(), key.size(), key.data());
    std::string hex;
    CryptoPP::StringSource(plain, true,
                           new CryptoPP::StreamTransformationFilter(
                               encryption, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false)));
    return hex;
}

Vault SampleVault(bool cbc)
{
    SetCbcModeSource([cbc] { return cbc; });
    Vault vault;
    vault.m_cbcMode = cbc;
    vault.m_attributes["accts_version"] = "42";
    vault.m_securityPrompts = {true, false, true, false, true, false, false, true, false};

    Account site;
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
    login.m_attributes = {{"u", "alice"}, {"p", "s3cret"}, {"url", "https://bank.example/login?a=1"}};
    login.m_fields.push_back({{"name", "user"}, {"type", "text"}, {"value", "alice"}});
    login.m_fields.push_back({{"name", "pin"}, {"type", "password"}, {"value", "1234"}, {"otherfield", "1"}});
    login.m_fields.push_back({{"name", "remember"}, {"type", "checkbox"}, {"value", "on"}, {"checked", "1"}});
    site.m_fieldGroups.push_back(login);
    vault.m_accounts.push_back(site);

    Account note;
    note.m_attributes = {{"aid", "102"},       {"name", wxString::FromUTF8("Wifi Zo\xc3\xab")},
                         {"url", "http://sn"}, {"extra", "NoteType:Wifi\nKey:abc"},
                         {"sn", "1"},          {"group", ""}};
    vault.m_accounts.push_back(note);

    Account application;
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
    share.m_encryptedName = Encrypt(folderKey, "Team");
    share.m_keyUnderVaultKey = Encrypt(Key(), folderKey);
    share.m_readOnly = true;
    vault.m_shares.push_back(share);
    vault.m_encryptedPrivateKey = Prik();

    Account shared;
    shared.m_attributes = {
        {"aid", "201"},        {"name", "Router"},    {"group", "Team\\Net"}, {"url", "http://10.0.0.1"},
        {"username", "admin"}, {"password", "admin"}, {"sharefolderid", "7"}};
    vault.m_accounts.push_back(shared);
    return vault;
}

// The decrypted export body: "KVB64" and the base64 of the blob.
std::string BlobText(const Vault& vault)
{
    const SecureBytes plain = Decrypt(Key(), SerialiseVault(vault, FuzzKeyText()), true, false);
    return std::string(ByteView(plain));
}

std::string XmlDocument(bool cbc)
{
    SetCbcModeSource([cbc] { return cbc; });
    auto enc = [](const char* text) { return Encrypt(Key(), text); };
    auto hex = [](const char* text) { return bin2hex(text); };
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
    Seed("decrypt", "ecb_text", "\x01" + ecb);
    Seed("decrypt", "cbc_text", "\x01" + cbcText);
    Seed("decrypt", "cbc_flag", "\x02" + cbcText);
    Seed("decrypt", "ecb_raw", std::string(1, '\0') + std::string(ByteView(raw)));
    Seed("decrypt", "wrapped",
         "\x05" + EncryptWrapped(Key(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response/>", true, ""));

    Seed("codings", "base64", Base64Encode("any bytes \x01\x02\xff"));
    Seed("codings", "hex", bin2hex("https://example.com/"));

    SettingsStore::Map settings;
    settings["dbemail"] = {"alice@example.com", "bob@example.com"};
    settings["dbsearchhistory"] = {wxString::FromUTF8("Zo\xc3\xab"), ""};
    settings["dbempty"] = {};
    Seed("settings", "store", FormatSettings(settings).utf8_string());

    Seed("share_keys", "prik", Prik());
    std::cout << "seeds written to " << outFolder << "\n";
    return 0;
}
