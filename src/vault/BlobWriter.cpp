/*
 * Builds a byte string from length-prefixed items and tagged chunks, appending to one buffer the
 * methods share. Flags, cipher texts and encrypted fields are converted and handed to ByteItem,
 * which writes the size through Number. A chunk is written whole from a finished payload, or in
 * place between BeginChunk and EndChunk, which patches the length in afterwards.
 */
#include "vault/BlobWriter.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "vault/SecretText.h"

void BlobWriter::Number(std::uint32_t number)
{
    // Each cast keeps the low eight bits, so 258 is written as the bytes 0, 0, 1, 2.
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

void BlobWriter::FlagItem(bool flag)
{
    ByteItem(flag ? "1" : "0");
}

void BlobWriter::HexItem(std::string_view utf8)
{
    static constexpr char digits[] = "0123456789abcdef";
    // The length counts digits, not input bytes: "AZ" gives 4 and then "415a".
    Number(static_cast<std::uint32_t>(2 * utf8.size()));
    for (const char c : utf8)
    {
        // A plain char may be negative, which would index before the digit table.
        const auto byte = static_cast<unsigned char>(c);
        m_data.push_back(digits[byte >> 4]);
        m_data.push_back(digits[byte & 15]);
    }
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

void BlobWriter::EncryptedItem(const FieldKey& key, std::string_view utf8)
{
    ByteItem(key.EncryptItem(utf8));
}

std::size_t BlobWriter::BeginChunk(std::string_view tag)
{
    m_data.append(tag.substr(0, 4));
    // An offset stays valid when later appends move the buffer; a pointer would not.
    const std::size_t position = m_data.size();
    Number(0);
    return position;
}

void BlobWriter::EndChunk(std::size_t position)
{
    // The length field itself is not counted: position 4 in a buffer of 18 bytes gives 10.
    const auto length = static_cast<std::uint32_t>(m_data.size() - position - 4);
    m_data[position] = static_cast<char>(length >> 24);
    m_data[position + 1] = static_cast<char>(length >> 16);
    m_data[position + 2] = static_cast<char>(length >> 8);
    m_data[position + 3] = static_cast<char>(length);
}

void BlobWriter::Chunk(std::string_view tag, std::string_view payload)
{
    m_data.append(tag.substr(0, 4));
    ByteItem(payload);
}
