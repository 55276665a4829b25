#include "vault/BlobWriter.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "vault/SecretText.h"

void BlobWriter::Number(std::uint32_t number)
{
    m_data.push_back(static_cast<char>(number >> 24));
    m_data.push_back(static_cast<char>(number >> 16));
    m_data.push_back(static_cast<char>(number >> 8));
    m_data.push_back(static_cast<char>(number));
}

void BlobWriter::ByteItem(std::string_view bytes)
{
    Number(static_cast<std::uint32_t>(bytes.size()));
    m_data.append(bytes);
}

void BlobWriter::TextItem(const wxString& text)
{
    const SecureString utf8 = Utf8Secret(text);
    ByteItem(std::string_view(utf8.data(), utf8.size()));
}

void BlobWriter::FlagItem(bool flag)
{
    ByteItem(flag ? "1" : "0");
}

void BlobWriter::HexItem(const wxString& text)
{
    const SecureString utf8 = Utf8Secret(text);
    ByteItem(bin2hex(std::string_view(utf8.data(), utf8.size())));
}

void BlobWriter::CipherItem(std::string_view cipherText)
{
    if (!cipherText.starts_with("!"))
    {
        const SecureBytes raw = Base64Decode(cipherText);
        ByteItem(ByteView(raw));
        return;
    }
    const std::size_t bar = cipherText.find('|');
    const std::string_view iv = cipherText.substr(1, bar == std::string_view::npos ? bar : bar - 1);
    const std::string_view cipher =
        bar == std::string_view::npos ? std::string_view() : cipherText.substr(bar + 1);
    const SecureBytes ivBytes = Base64Decode(iv);
    const SecureBytes cipherBytes = Base64Decode(cipher);
    SecureString raw = "!";
    raw.append(ByteView(ivBytes));
    raw.append(ByteView(cipherBytes));
    ByteItem(std::string_view(raw.data(), raw.size()));
}

void BlobWriter::EncryptedItem(std::string_view keyText, const wxString& text)
{
    const SecureString utf8 = Utf8Secret(text);
    CipherItem(Encrypt(keyText, std::string_view(utf8.data(), utf8.size())));
}

void BlobWriter::Chunk(std::string_view tag, std::string_view payload)
{
    m_data.append(tag.substr(0, 4));
    ByteItem(payload);
}
