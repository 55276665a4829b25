/*
 * Offers the field cipher as free functions that build a FieldKey for a single call and let it go
 * afterwards, so each call pays for decoding the key text again. The wrapped forms add or remove
 * an XML declaration and a type header around that. Encrypt's choice of mode comes from one
 * callback shared by the whole program.
 */
#include "crypto/FieldCipher.h"

#include "crypto/Codings.h"
#include "crypto/FieldKey.h"

#include <algorithm>
#include <utility>

namespace
{
CbcModeSource cbcModeSource;

const char xmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::size_t xmlDeclarationLength = sizeof xmlDeclaration - 1; // 38
} // namespace

void SetCbcModeSource(CbcModeSource source)
{
    cbcModeSource = std::move(source);
}

bool CbcModeForEncrypt()
{
    // Calling an empty std::function would throw, so its presence is tested first.
    return cbcModeSource ? cbcModeSource() : false;
}

SecureBytes Decrypt(std::string_view keyText, std::string_view data, bool base64, bool cbc)
{
    return FieldKey(keyText).Decrypt(data, base64, cbc);
}

std::string Encrypt(std::string_view keyText, std::string_view data)
{
    return FieldKey(keyText).Encrypt(data);
}

wxString DecryptField(const wxString& cipherText, const wxString& keyText)
{
    // Returns before the key is touched, so an empty field reports nothing even under a malformed
    // key text.
    if (cipherText.empty())
        return wxString();
    const std::string cipher = cipherText.utf8_string();
    const SecureString key = Utf8Secret(keyText);
    const SecureBytes plain = Decrypt(key, cipher, true, false);
    return wxString::FromUTF8(reinterpret_cast<const char*>(plain.data()), plain.size());
}

std::string EncryptWrapped(std::string_view keyText, std::string_view data, bool strip, std::string_view type)
{
    // The prefix tested is shorter than the 38 bytes cut; the minimum keeps the cut within the
    // data, and 20 such bytes become empty.
    if (strip && data.starts_with("<?xml version"))
        data.remove_prefix(std::min(xmlDeclarationLength, data.size()));
    const std::string cipher = Encrypt(keyText, data);
    if (type.empty())
        return cipher;
    return "type=" + std::string(type) + "\ndata=" + cipher;
}

SecureBytes DecryptWrapped(std::string_view keyText, std::string_view data, bool declaration)
{
    SecureBytes plain = Decrypt(keyText, data, true, false);
    if (declaration)
        plain.insert(plain.begin(), xmlDeclaration, xmlDeclaration + xmlDeclarationLength);
    return plain;
}
