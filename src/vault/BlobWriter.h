#pragma once

#include <cstdint>
#include <string_view>

#include "crypto/FieldKey.h"
#include "platform/SecureBytes.h"

// Builds account-blob bytes: items (a 4-byte big-endian length and the bytes) and chunks (four tag
// letters and one such item holding the payload). One writer collects the items of a chunk's payload;
// another collects the chunks of the blob.
class BlobWriter
{
  public:
    // A 32-bit number, most significant byte first.
    void Number(std::uint32_t number);
    void ByteItem(std::string_view bytes);
    // UTF-8 text as it is.
    void TextItem(std::string_view utf8) { ByteItem(utf8); }
    // "1" or "0".
    void FlagItem(bool flag);
    // The UTF-8 bytes as lower-case hexadecimal digits.
    void HexItem(std::string_view utf8);
    // A cipher text form written back raw: ECB text is base64-decoded; "!" IV "|" cipher is written
    // as "!", the IV bytes and the cipher bytes.
    void CipherItem(std::string_view cipherText);
    // UTF-8 text encrypted under the key (ECB or CBC by the vault's mode), as a cipher item.
    void EncryptedItem(const FieldKey& key, std::string_view utf8);
    void EncryptedItem(std::string_view keyText, std::string_view utf8)
    {
        EncryptedItem(FieldKey(keyText), utf8);
    }

    // Four tag letters and the payload as one item.
    void Chunk(std::string_view tag, std::string_view payload);
    void Chunk(std::string_view tag, const BlobWriter& items) { Chunk(tag, items.View()); }
    // A chunk written in place: the tag and room for the length; the items follow, and EndChunk with
    // the returned position fills in the length.
    std::size_t BeginChunk(std::string_view tag);
    void EndChunk(std::size_t position);

    void Reserve(std::size_t bytes) { m_data.reserve(bytes); }
    void Append(std::string_view bytes) { m_data.append(bytes); }

    std::string_view View() const { return std::string_view(m_data.data(), m_data.size()); }
    const SecureString& Data() const { return m_data; }

  private:
    SecureString m_data;
};
