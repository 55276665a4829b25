#pragma once

#include <string>
#include <string_view>

#include "platform/SecureBytes.h"

// One key text made ready for the many values of a vault: the key decoded once and its AES key
// schedule expanded once, so that opening and exporting pay for the cipher alone. Every operation gives
// exactly what the corresponding function of FieldCipher.h gives for the same key text, with the same
// reports. Const operations may run on several threads at once.
class FieldKey
{
  public:
    // `keyText`: 64 hexadecimal digits. A malformed key text is reported (as Decrypt and Encrypt
    // report it) when the key is used, not here.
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
    SecureString m_keyText;
};
