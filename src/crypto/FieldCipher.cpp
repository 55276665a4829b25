#include "crypto/FieldCipher.h"

#include "crypto/CbcCipher.h"
#include "crypto/Codings.h"
#include "crypto/KeySchedules.h"
#include "crypto/Rijndael.h"
#include "ground/Diagnostics.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace
{
CbcModeSource cbcModeSource;

const std::size_t keyTextLength = 64;
const std::size_t keySize = 32;
const char xmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::size_t xmlDeclarationLength = sizeof xmlDeclaration - 1; // 38

// The key bytes of a key text, with the reports the field cipher gives for a malformed one.
SecureBytes KeyBytes(std::string_view keyText, const char* operation)
{
    if (keyText.size() != keyTextLength)
        Error(false, wxString::Format("%s() has wrong keysize size=%d", operation,
                                      static_cast<int>(keyText.size())));
    SecureBytes key;
    if (!hex2bin(keyText, key))
        Error(false, wxString::Format("%s() hex2bin failed", operation));
    return key;
}

// The plain text ends at the first zero byte.
SecureBytes UpToFirstZero(SecureBytes bytes)
{
    bytes.erase(std::find(bytes.begin(), bytes.end(), 0), bytes.end());
    return bytes;
}
} // namespace

void SetCbcModeSource(CbcModeSource source)
{
    cbcModeSource = std::move(source);
}

bool CbcModeForEncrypt()
{
    return cbcModeSource ? cbcModeSource() : false;
}

SecureBytes Decrypt(std::string_view keyText, std::string_view data, bool base64, bool cbc)
{
    const SecureBytes key = KeyBytes(keyText, "Decrypt");

    if ((base64 && !data.empty() && data[0] == '!') || cbc)
        return UpToFirstZero(std::move(DecryptCbc(key, data).plain));

    SecureBytes cipher = base64 ? Base64Decode(data) : SecureBytes(data.begin(), data.end());
    // A short key is never read past its end; the malformed key text has been reported above.
    if (key.size() < keySize)
        return {};

    const std::size_t n = cipher.size();
    SecureBytes out(n + 1, 0);
    try
    {
        const unsigned char zeroChain[16] = {};
        CRijndael cipherEngine;
        LoadKeySchedule(cipherEngine, key.data(), zeroChain, static_cast<int>(keySize));
        cipherEngine.Decrypt(cipher.data(), out.data(), n, CRijndael::ModeEcb);
    }
    catch (const std::exception&)
    {
        Error(false, "oRijndael.Decrypt() crashed");
        return {};
    }

    // Padding: the last byte tells how many bytes to clear; the other pad bytes are not checked.
    if (n > 0)
    {
        const std::size_t pad = out[n - 1];
        if (pad >= 1 && pad <= 16 && pad <= n)
            std::fill(out.end() - 1 - static_cast<std::ptrdiff_t>(pad), out.end() - 1, 0);
    }
    return UpToFirstZero(std::move(out));
}

std::string Encrypt(std::string_view keyText, std::string_view data)
{
    const SecureBytes key = KeyBytes(keyText, "Encrypt");

    if (CbcModeForEncrypt())
        return EncryptCbc(data, key);

    // Without a whole key there is nothing sound to write; an empty result rather than a cipher text
    // of zeroes that would replace the data.
    if (key.size() < keySize)
        return {};

    const std::size_t pad = 16 - data.size() % 16;
    // Room for the padding from the start: growing a wiping buffer copies and wipes it whole.
    SecureBytes padded;
    padded.reserve(data.size() + pad);
    padded.assign(data.begin(), data.end());
    padded.insert(padded.end(), pad, static_cast<unsigned char>(pad));
    SecureBytes out(padded.size(), 0);
    try
    {
        const unsigned char zeroChain[16] = {};
        CRijndael cipherEngine;
        LoadKeySchedule(cipherEngine, key.data(), zeroChain, static_cast<int>(keySize));
        cipherEngine.Encrypt(padded.data(), out.data(), padded.size(), CRijndael::ModeEcb);
    }
    catch (const std::exception&)
    {
        Error(false, "oRijndael.Encrypt() crashed");
        return {};
    }
    return Base64Encode(ByteView(out));
}

wxString DecryptField(const wxString& cipherText, const wxString& keyText)
{
    if (cipherText.empty())
        return wxString();
    const std::string cipher = cipherText.utf8_string();
    const SecureString key = Utf8Secret(keyText);
    const SecureBytes plain = Decrypt(key, cipher, true, false);
    return wxString::FromUTF8(reinterpret_cast<const char*>(plain.data()), plain.size());
}

std::string EncryptWrapped(std::string_view keyText, std::string_view data, bool strip, std::string_view type)
{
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
