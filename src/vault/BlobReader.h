#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

#include <wx/string.h>

#include "platform/SecureBytes.h"
#include "vault/BlobFormat.h"
#include "vault/Vault.h"

// Reads the chunks of one decoded account blob into a vault. Used by ParseBlob, which catches what it
// throws; nothing outside the blob parser sees the exceptions.

// A chunk, item or value that runs past its chunk or the end of the data.
class BlobTruncated : public std::runtime_error
{
  public:
    BlobTruncated() : std::runtime_error("Parse error") {}
};

class BlobReader
{
  public:
    // `blob`, `keyText` and `vault` must outlive the reader.
    BlobReader(const SecureBytes& blob, const wxString& keyText, Vault& vault);

    // Reads every chunk after the leading "KVAV". Throws BlobTruncated.
    void Read();

  private:
    // The unread part of one chunk's payload.
    struct Cursor
    {
        std::size_t m_position;
        std::size_t m_end;
        bool HasMore() const { return m_position < m_end; }
    };

    std::uint32_t ReadNumber(Cursor& cursor) const;
    std::string_view ReadItem(Cursor& cursor) const;

    // One item as plain UTF-8 text.
    wxString unserializeStr(Cursor& cursor) const;
    // One item of ECB raw or CBC raw cipher bytes, decrypted with the vault key or the folder key.
    wxString ReadEncryptedItem(Cursor& cursor);
    // One item of cipher bytes in its text form, not decrypted.
    wxString ReadCipherItem(Cursor& cursor) const;

    // "ACCT" or "AACT": the items in order, those after `mandatory` only while the chunk has bytes.
    void ReadEntry(Cursor cursor, std::span<const ItemSpec> items, std::size_t mandatory, bool application);
    void ReadField(Cursor cursor, bool otherField);
    void ReadApplicationField(Cursor cursor);
    void ReadShare(Cursor cursor);
    void ReadPrivateKey(Cursor cursor);
    void ReadSecurityPrompts(Cursor cursor);

    wxString AdjustGroup(const wxString& group) const;

    const SecureBytes& m_blob;
    const wxString& m_keyText;
    const SecureString m_keyUtf8;
    Vault& m_vault;

    bool m_inFolder = false;
    bool m_skip = false;
    SecureString m_folderKey;
    wxString m_folderName;
    wxString m_folderId;
    bool m_folderFullAccess = true;
};
