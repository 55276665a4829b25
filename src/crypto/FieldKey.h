#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "crypto/Rijndael.h"
#include "platform/SecureBytes.h"

// One key text made ready for the many values of a vault: the key decoded once and its AES key
// schedule expanded once, so that opening and exporting pay for the cipher alone. The field cipher's
// Decrypt and Encrypt (FieldCipher.h) run through it, so every operation gives exactly what they give
// for the same key text, with the same reports. Const operations only read the object: several threads
// may use one at once. The key material is wiped when the object goes.
class FieldKey
{
  public:
    // `keyText`: 64 hexadecimal digits. A malformed key text is reported (as Decrypt and Encrypt
    // report it) each time the key is used, not here.
    explicit FieldKey(std::string_view keyText);
    ~FieldKey();
    FieldKey(const FieldKey&) = delete;
    FieldKey& operator=(const FieldKey&) = delete;

    // Decrypt(keyText, data, base64, cbc).
    SecureBytes Decrypt(std::string_view data, bool base64, bool cbc) const;

    // One encrypted item of the account blob: CBC raw ("!", the 16 IV bytes, whole blocks; told by the
    // length alone: 1 more than a multiple of 16, above 32) or otherwise ECB raw. `plain` receives the
    // plain bytes up to the first zero byte, as Decrypt gives them for the item's text form; an empty
    // item gives the empty result.
    void DecryptItem(std::string_view cipher, SecureString& plain) const;

    // Encrypt(keyText, data): CBC text or ECB text as CbcModeForEncrypt() tells.
    std::string Encrypt(std::string_view data) const;

    // The raw form of Encrypt's result, as the account blob stores it: "!", IV and cipher bytes for CBC,
    // the cipher bytes for ECB; the empty result where Encrypt gives the empty text.
    std::string EncryptItem(std::string_view data) const;

  private:
    void ReportKey(const char* operation) const;
    bool DecryptCbcText(std::string_view data, SecureBytes& plain) const;
    bool EncryptCbcRaw(std::string_view data, std::string& raw) const;
    void EncryptEcbRaw(std::string_view data, std::string& raw) const;

    SecureBytes m_key; // the bytes decoded from the key text, up to a pair that is no hex
    std::size_t m_keyTextLength = 0;
    bool m_hexFailed = false;
    bool m_ecbReady = false; // at least 32 key bytes: m_engine holds the first 32
    bool m_cbcReady = false; // exactly 32 key bytes, as CBC needs
    CRijndael m_engine;
};

// An encrypted item of the account blob is CBC raw ("!", 16 IV bytes, whole blocks) when its length is
// 1 more than a multiple of 16 and above 32; otherwise ECB raw.
bool IsCbcItem(std::string_view item);

// The cipher text form of an item: "!" base64(IV) "|" base64(blocks) for CBC raw, base64 for ECB raw;
// the inverse of the blob writer's CipherItem.
std::string ItemTextForm(std::string_view item);
