#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <wx/string.h>

#include "platform/SecureBytes.h"

// The cipher texts of vault fields and encrypted files, under a key text (64 hexadecimal digits,
// passed as bytes: wxString callers hand over key.utf8_string()). Forms: ECB text (base64 of the ECB
// cipher bytes), CBC text ("!" IV "|" cipher, see CbcCipher.h), ECB raw (the cipher bytes). Nothing
// here throws; failures are reported through the diagnostics and give empty results.

// Where Encrypt learns whether the vault on show writes CBC text. The main window installs a source
// that reads its vault's CBC mode; without one (no vault shown yet) Encrypt writes ECB text.
using CbcModeSource = std::function<bool()>;
void SetCbcModeSource(CbcModeSource source);
bool CbcModeForEncrypt();

// The plain bytes of `data`, up to the first zero byte. With `base64` and a leading "!", or with
// `cbc`, `data` is a CBC text form (DecryptCbc); otherwise ECB: base64 text with `base64`, ECB raw
// without. ECB padding: a last byte p of 1 to 16 clears the last p bytes (the others are not
// checked). Reports "Decrypt() has wrong keysize size=%d", "Decrypt() hex2bin failed",
// "oRijndael.Decrypt() crashed" (a length that is 0 or not a multiple of 16: empty result). A key
// that decodes to fewer than 32 bytes gives the empty result. A wrong key is not detected in ECB.
SecureBytes Decrypt(std::string_view keyText, std::string_view data, bool base64, bool cbc);

// The cipher text of `data`: CBC text when CbcModeForEncrypt() holds (empty data then gives the empty
// text), otherwise ECB text with PKCS #7 padding (empty data gives 24 characters). Reports
// "Encrypt() has wrong keysize size=%d" and "Encrypt() hex2bin failed"; a key that decodes to fewer
// than 32 bytes, or a cipher failure ("oRijndael.Encrypt() crashed"), gives the empty text.
std::string Encrypt(std::string_view keyText, std::string_view data);

// One field: empty cipher text gives the empty text; otherwise Decrypt with the base64 flag and
// without the CBC flag, read as UTF-8 (invalid UTF-8 gives the empty text).
wxString DecryptField(const wxString& cipherText, const wxString& keyText);

// With `strip` and data beginning "<?xml version", cuts exactly the first 38 bytes (the length of
// the standard UTF-8 declaration) before Encrypt. A non-empty `type` gives "type=" type "\ndata="
// cipher text; an empty type the cipher text alone.
std::string EncryptWrapped(std::string_view keyText, std::string_view data, bool strip,
                           std::string_view type);

// Decrypt with the base64 flag; with `declaration`, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" is
// put in front of the plain text (also of an empty one).
SecureBytes DecryptWrapped(std::string_view keyText, std::string_view data, bool declaration);
