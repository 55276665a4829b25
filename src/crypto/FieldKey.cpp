#include "crypto/FieldKey.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"

namespace
{
std::string_view View(const SecureString& text)
{
    return std::string_view(text.data(), text.size());
}

bool IsCbcRaw(std::string_view cipher)
{
    return cipher.size() % 16 == 1 && cipher.size() > 32;
}

std::string CbcTextForm(std::string_view cipher)
{
    std::string text = "!";
    text.append(Base64Encode(cipher.substr(1, 16))).append("|").append(Base64Encode(cipher.substr(17)));
    return text;
}
} // namespace

FieldKey::FieldKey(std::string_view keyText) : m_keyText(keyText) {}

FieldKey::~FieldKey() = default;

SecureBytes FieldKey::Decrypt(std::string_view data, bool base64, bool cbc) const
{
    return ::Decrypt(View(m_keyText), data, base64, cbc);
}

void FieldKey::DecryptItem(std::string_view cipher, SecureString& plain) const
{
    plain.clear();
    if (cipher.empty())
        return;
    const bool cbc = IsCbcRaw(cipher);
    const std::string textForm = cbc ? CbcTextForm(cipher) : std::string();
    const SecureBytes bytes =
        ::Decrypt(View(m_keyText), cbc ? std::string_view(textForm) : cipher, false, cbc);
    plain.assign(bytes.begin(), bytes.end());
}

std::string FieldKey::Encrypt(std::string_view data) const
{
    return ::Encrypt(View(m_keyText), data);
}

std::string FieldKey::EncryptItem(std::string_view data) const
{
    const std::string cipherText = Encrypt(data);
    if (cipherText.empty())
        return std::string();
    if (!cipherText.starts_with("!"))
    {
        const SecureBytes raw = Base64Decode(cipherText);
        return std::string(raw.begin(), raw.end());
    }
    const std::size_t bar = cipherText.find('|');
    const std::string_view text(cipherText);
    const std::string_view iv = text.substr(1, bar == std::string_view::npos ? bar : bar - 1);
    const std::string_view body = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
    const SecureBytes ivBytes = Base64Decode(iv);
    const SecureBytes bodyBytes = Base64Decode(body);
    std::string raw = "!";
    raw.append(ivBytes.begin(), ivBytes.end());
    raw.append(bodyBytes.begin(), bodyBytes.end());
    return raw;
}
