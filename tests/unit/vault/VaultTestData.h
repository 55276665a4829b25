#pragma once

#include "vault/BlobWriter.h"
#include "vault/Vault.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <string>
#include <string_view>
#include <vector>

// Test data for the vault tests, made through real encryption: keys, an RSA key pair with the values
// the service sends for it, blobs, XML documents from templates, and an independent chunk lister.
namespace VaultTest
{
extern const std::string VaultKey;   // 64 hexadecimal digits
extern const std::string OtherKey;   // another vault's key
extern const std::string FolderKeyA; // folder keys
extern const std::string FolderKeyB;

wxString Text(const std::string& utf8);
std::string Utf8(const wxString& text);

// One RSA key pair per test program (2048 bits).
wxString PrivateKeyHex(); // hexadecimal DER (PKCS #8), as the vault keeps it
// The "PRIK" value: the private-key text under the vault key (AES-256-CBC, IV = first 16 key bytes).
wxString MakePrik(const wxString& privateKeyHex, const std::string& vaultKey);
// A folder key encrypted for the key pair (RSAES-OAEP-SHA1), as hexadecimal digits.
wxString EncryptForUser(const std::string& folderKey);

// Encrypt (ECB or CBC text by the installed mode) of the UTF-8 of `plain`.
std::string Cipher(const std::string& key, const std::string& plain);

// "KVB64" and the base64 of the blob.
std::string BlobText(std::string_view blob);
// A blob: "KVAV" with `version`, then `rest`.
std::string BlobWith(const BlobWriter& rest, const std::string& version = "5");

// The blob inside an export body: decrypted, "KVB64" removed, base64-decoded.
std::string BlobOfBody(const std::string& body, const std::string& key);

struct Chunk
{
    std::string m_tag;
    std::string m_payload;
    std::size_t m_end; // offset after the chunk
};
// The chunks of a well-formed blob, read independently of the parser.
std::vector<Chunk> Chunks(std::string_view blob);
// The items of an item-list payload.
std::vector<std::string> Items(std::string_view payload);

// The items of an "ACCT" chunk in the reader's order, the first `count` of them, values taken from
// `attributes` (missing ones empty); encrypted values under `key`.
BlobWriter AccountItems(const std::string& key, const Attributes& attributes, std::size_t count = 29);
// The items of a form-field chunk ("ACFL" / "ACOF"): name, type, value, checked, formname.
BlobWriter FieldItems(const std::string& key, std::string_view name, std::string_view type,
                      std::string_view value, bool encrypted);

// A fixture file below tests/fixtures/vault with "{enc:TEXT}" replaced by Cipher(key, TEXT) and
// "{hex:TEXT}" by the hexadecimal digits of TEXT.
std::string ExpandedFixture(const std::string& name, const std::string& key);

// The texts of the reports buffered since the last reset.
std::vector<wxString> Reports();
bool Reported(const wxString& text);

// Entries compared as the parsers give them: attributes with empty values left out.
Attributes NonEmpty(const Attributes& attributes);
void ExpectSameAccounts(const std::vector<Account>& actual, const std::vector<Account>& expected);
void ExpectSameShares(const std::vector<Share>& actual, const std::vector<Share>& expected);

// A vault with every kind of entry and two shared folders ("Team": read-only, key under RSA;
// "Family Ü": without full access, key only under the vault key), encrypted in the installed mode.
Vault SampleVault(bool cbc);

// Clean state for each test: reports, recorded messages, the once-per-run cipher messages, the CBC
// mode source.
class VaultFixture : public testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    // Encrypt writes CBC text while `cbc` holds.
    void UseCbc(bool cbc);
};
} // namespace VaultTest
