#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>

#include <wx/string.h>

#include "crypto/FieldKey.h"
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

    // The values of one entry or field as they are read, before they go into its attribute set in
    // one step (one allocation per set).
    class ValueList
    {
      public:
        explicit ValueList(SecureString& bytes) : m_bytes(bytes) { m_bytes.clear(); }
        // Appends the value; `bytes` may point into the list's own buffer only when it is the last.
        void Add(AttributeName name, std::string_view bytes);
        // The value added for `name` last, or the empty value.
        std::string_view Find(AttributeName name) const;
        // Replaces the attribute set's contents with the values, in the order added (a later value
        // of the same name wins).
        void MoveTo(Attributes& attributes) const;

      private:
        struct Value
        {
            AttributeName m_name;
            std::size_t m_offset;
            std::size_t m_length;
        };
        SecureString& m_bytes;
        std::vector<Value> m_values;
        mutable std::vector<Attributes::NamedValue> m_named;
    };

    std::uint32_t ReadNumber(Cursor& cursor) const;
    std::string_view ReadItem(Cursor& cursor) const;

    // One item as plain UTF-8 text (invalid UTF-8 gives the empty value).
    std::string_view unserializeStr(Cursor& cursor) const;
    // Plain bytes as text, read by ReadToolkitUtf8: well-formed UTF-8 is the bytes themselves; a
    // shortened form is kept in m_read for the rest of the parse.
    std::string_view PlainText(std::string_view bytes) const;
    // One item of ECB raw or CBC raw cipher bytes, decrypted with the vault key or the folder key into
    // `plain` (invalid UTF-8 gives the empty value).
    void ReadEncryptedItem(Cursor& cursor, SecureString& plain);
    // One item of cipher bytes in its text form, not decrypted.
    wxString ReadCipherItem(Cursor& cursor) const;

    // "ACCT" or "AACT": the items in order, those after `mandatory` only while the chunk has bytes.
    void ReadEntry(Cursor cursor, std::span<const ItemSpec> items, std::size_t mandatory, bool application);
    void ReadField(Cursor cursor, bool otherField);
    void ReadApplicationField(Cursor cursor);
    void ReadShare(Cursor cursor);
    void ReadPrivateKey(Cursor cursor);
    void ReadSecurityPrompts(Cursor cursor);

    // The group as shown: inside a shared folder under the folder's name; no group gives NoGroupName.
    void AdjustGroup(std::string_view group, SecureString& adjusted) const;

    const SecureBytes& m_blob;
    const wxString& m_keyText;
    const FieldKey m_key;
    const std::string m_noGroupName;
    Vault& m_vault;

    bool m_inFolder = false;
    bool m_skip = false;
    std::unique_ptr<FieldKey> m_folderKey;
    SecureString m_folderName;
    std::string m_folderId;
    bool m_folderFullAccess = true;

    // Buffers reused from value to value, so that a parse allocates once per attribute set.
    SecureString m_values;
    SecureString m_plain;
    SecureString m_group;
    // The rare plain values that had an overlong form shortened (a deque keeps their views valid).
    mutable std::deque<SecureString> m_read;
};
