#include "vault/BlobReader.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "crypto/ShareKeys.h"
#include "ground/Diagnostics.h"
#include "vault/BlobFormat.h"
#include "vault/SecretText.h"

#include <span>
#include <string>

namespace
{
std::string_view View(const SecureString& text)
{
    return std::string_view(text.data(), text.size());
}

// A form field gives the entry its user name or password when the entry has none.
void FillInCredential(Account& owner, AttributeName attribute, AttributeName groupAttribute,
                      std::string_view value)
{
    if (!owner.m_attributes.Get(attribute).empty())
        return;
    owner.m_attributes.Set(attribute, value);
    owner.m_fieldGroups.front().m_attributes.Set(groupAttribute, value);
}

std::uint32_t BigEndian(const unsigned char* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
           (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}
} // namespace

void BlobReader::ValueList::Add(AttributeName name, std::string_view bytes)
{
    const std::size_t offset = m_bytes.size();
    m_bytes.append(bytes.data(), bytes.size());
    m_values.push_back({name, offset, bytes.size()});
}

std::string_view BlobReader::ValueList::Find(AttributeName name) const
{
    for (auto value = m_values.rbegin(); value != m_values.rend(); ++value)
        if (value->m_name == name)
            return std::string_view(m_bytes.data() + value->m_offset, value->m_length);
    return std::string_view();
}

void BlobReader::ValueList::MoveTo(Attributes& attributes) const
{
    m_named.clear();
    for (const Value& value : m_values)
        m_named.push_back({value.m_name, std::string_view(m_bytes.data() + value.m_offset, value.m_length)});
    attributes.Assign(m_named);
}

BlobReader::BlobReader(const SecureBytes& blob, const wxString& keyText, Vault& vault)
    : m_blob(blob), m_keyText(keyText), m_key(View(Utf8Secret(keyText))),
      m_noGroupName(NoGroupName().utf8_string()), m_vault(vault)
{
}

void BlobReader::Read()
{
    const std::size_t total = m_blob.size();
    std::size_t position = 0;
    bool first = true;
    while (position < total)
    {
        // Every chunk header and payload lies wholly inside the data.
        if (total - position < 8)
            throw BlobTruncated();
        const std::string_view tag(reinterpret_cast<const char*>(m_blob.data()) + position, 4);
        const std::uint32_t length = BigEndian(m_blob.data() + position + 4);
        if (length > total - position - 8)
            throw BlobTruncated();
        const Cursor payload{position + 8, position + 8 + length};
        position = payload.m_end;

        if (first)
        {
            // The caller has checked the tag: the leading "KVAV" is the version of the account data.
            first = false;
            m_vault.m_attributes.Set(
                KnownAttribute::AcctsVersion,
                PlainText(std::string_view(reinterpret_cast<const char*>(m_blob.data()) + payload.m_position,
                                           length)));
            continue;
        }

        const bool entryChunk =
            tag == "ACCT" || tag == "AACT" || tag == "ACFL" || tag == "ACOF" || tag == "AACF";
        if (entryChunk && m_skip)
            continue;
        if (tag == "ACCT")
            ReadEntry(payload, AccountItems, MandatoryAccountItems, false);
        else if (tag == "AACT")
            ReadEntry(payload, ApplicationItems, ApplicationItems.size(), true);
        else if (tag == "ACFL" || tag == "ACOF")
            ReadField(payload, tag == "ACOF");
        else if (tag == "AACF")
            ReadApplicationField(payload);
        else if (tag == "SHAR")
            ReadShare(payload);
        else if (tag == "PRIK")
            ReadPrivateKey(payload);
        else if (tag == "SPMT")
            ReadSecurityPrompts(payload);
        else if (tag == "CBCU")
            m_vault.m_cbcMode = length == 1 && m_blob[payload.m_position] == '1';
        // Any other tag is skipped whole.
    }
}

std::uint32_t BlobReader::ReadNumber(Cursor& cursor) const
{
    if (cursor.m_end - cursor.m_position < 4)
        throw BlobTruncated();
    const std::uint32_t number = BigEndian(m_blob.data() + cursor.m_position);
    cursor.m_position += 4;
    return number;
}

std::string_view BlobReader::ReadItem(Cursor& cursor) const
{
    const std::uint32_t length = ReadNumber(cursor);
    if (length > cursor.m_end - cursor.m_position)
        throw BlobTruncated();
    const std::string_view bytes(reinterpret_cast<const char*>(m_blob.data()) + cursor.m_position, length);
    cursor.m_position += length;
    return bytes;
}

// A plain value: UTF-8 text; anything else gives the empty value and a debug-log entry.
std::string_view BlobReader::PlainText(std::string_view bytes) const
{
    if (IsValidUtf8(bytes))
        return bytes;
    SecureString read;
    if (ReadToolkitUtf8(bytes, read))
    {
        m_read.push_back(std::move(read));
        return View(m_read.back());
    }
    LogDebug("info", "Conversion to UTF8 failed in unserializeStr");
    return std::string_view();
}

std::string_view BlobReader::unserializeStr(Cursor& cursor) const
{
    return PlainText(ReadItem(cursor));
}

void BlobReader::ReadEncryptedItem(Cursor& cursor, SecureString& plain)
{
    const std::string_view cipher = ReadItem(cursor);
    (m_inFolder ? *m_folderKey : m_key).DecryptItem(cipher, plain);
    KeepToolkitUtf8(plain);
}

wxString BlobReader::ReadCipherItem(Cursor& cursor) const
{
    return ItemTextForm(ReadItem(cursor));
}

void BlobReader::AdjustGroup(std::string_view group, SecureString& adjusted) const
{
    adjusted.clear();
    if (m_inFolder)
    {
        adjusted.append(View(m_folderName));
        if (!group.empty())
            adjusted.append("\\").append(group);
    }
    else
    {
        adjusted.append(group);
    }
    if (adjusted.empty())
        adjusted.append(m_noGroupName);
}

void BlobReader::ReadEntry(Cursor cursor, std::span<const ItemSpec> items, std::size_t mandatory,
                           bool application)
{
    Account account;
    account.m_application = application;
    ValueList values(m_values);
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        if (i >= mandatory && !cursor.HasMore())
            break;
        const ItemSpec& item = items[i];
        if (item.m_coding == Itemcoding::Plain)
        {
            values.Add(item.m_name, unserializeStr(cursor));
        }
        else if (item.m_coding == Itemcoding::Hex)
        {
            HexToUtf8(ReadItem(cursor), m_plain);
            values.Add(item.m_name, View(m_plain));
        }
        else
        {
            ReadEncryptedItem(cursor, m_plain);
            if (item.m_name == KnownAttribute::Group)
            {
                AdjustGroup(View(m_plain), m_group);
                values.Add(item.m_name, View(m_group));
            }
            else
            {
                values.Add(item.m_name, View(m_plain));
            }
        }
    }
    // Items beyond those known here are ignored. Every entry has a group, also one whose chunk ends
    // before its group item.
    if (values.Find(KnownAttribute::Group).empty())
    {
        AdjustGroup(std::string_view(), m_group);
        values.Add(KnownAttribute::Group, View(m_group));
    }
    if (m_inFolder)
    {
        values.Add(KnownAttribute::Sharefolderid, m_folderId);
        if (!m_folderFullAccess)
            values.Add(KnownAttribute::Sharedfromaid, "1");
    }
    values.MoveTo(account.m_attributes);
    m_vault.m_accounts.push_back(std::move(account));
}

void BlobReader::ReadField(Cursor cursor, bool otherField)
{
    if (m_vault.m_accounts.empty())
        return;
    Account& owner = m_vault.m_accounts.back();
    Attributes& attributes = owner.m_attributes;

    if (!attributes.Has(KnownAttribute::SaveAll))
    {
        const bool noCredentials = attributes.Get(KnownAttribute::Username).empty() &&
                                   attributes.Get(KnownAttribute::Password).empty();
        attributes.Set(KnownAttribute::SaveAll, otherField && noCredentials ? "1" : "0");
    }
    if (owner.m_fieldGroups.empty())
    {
        FieldGroup group;
        group.m_attributes.Reserve(3, attributes.Get(KnownAttribute::Username).size() +
                                          attributes.Get(KnownAttribute::Password).size() +
                                          attributes.Get(KnownAttribute::Url).size());
        group.m_attributes.Set(KnownAttribute::U, attributes.Get(KnownAttribute::Username));
        group.m_attributes.Set(KnownAttribute::P, attributes.Get(KnownAttribute::Password));
        group.m_attributes.Set(KnownAttribute::Url, attributes.Get(KnownAttribute::Url));
        owner.m_fieldGroups.push_back(std::move(group));
    }

    ValueList field(m_values);
    field.Add(KnownAttribute::Name, unserializeStr(cursor));
    const std::string_view type = unserializeStr(cursor);
    field.Add(KnownAttribute::Type, type);
    if (IsEncryptedFieldType(type))
    {
        ReadEncryptedItem(cursor, m_plain);
        field.Add(KnownAttribute::Value, View(m_plain));
    }
    else
    {
        field.Add(KnownAttribute::Value, unserializeStr(cursor));
    }
    field.Add(KnownAttribute::Checked, unserializeStr(cursor));
    if (cursor.HasMore())
        field.Add(KnownAttribute::Formname, unserializeStr(cursor));
    field.Add(KnownAttribute::Otherfield, otherField ? "1" : "0");

    if (type == "text")
        FillInCredential(owner, KnownAttribute::Username, KnownAttribute::U,
                         field.Find(KnownAttribute::Value));
    else if (type == "password")
        FillInCredential(owner, KnownAttribute::Password, KnownAttribute::P,
                         field.Find(KnownAttribute::Value));
    Attributes made;
    field.MoveTo(made);
    owner.m_fieldGroups.front().m_fields.push_back(std::move(made));
}

void BlobReader::ReadApplicationField(Cursor cursor)
{
    if (m_vault.m_accounts.empty())
        return;
    Account& owner = m_vault.m_accounts.back();

    if (owner.m_fieldGroups.empty())
    {
        FieldGroup group;
        group.m_attributes.Set(KnownAttribute::Appname, owner.m_attributes.Get(KnownAttribute::Appname));
        owner.m_fieldGroups.push_back(std::move(group));
    }

    ValueList field(m_values);
    field.Add(KnownAttribute::Id, unserializeStr(cursor));
    ReadEncryptedItem(cursor, m_plain);
    field.Add(KnownAttribute::Value, View(m_plain));
    const std::string_view type = unserializeStr(cursor);
    field.Add(KnownAttribute::Type, type);

    if (type.empty())
        FillInCredential(owner, KnownAttribute::Username, KnownAttribute::U,
                         field.Find(KnownAttribute::Value));
    else if (type == "password")
        FillInCredential(owner, KnownAttribute::Password, KnownAttribute::P,
                         field.Find(KnownAttribute::Value));
    Attributes made;
    field.MoveTo(made);
    owner.m_fieldGroups.front().m_fields.push_back(std::move(made));
}

void BlobReader::ReadShare(Cursor cursor)
{
    m_skip = false;
    if (m_vault.m_privateKey.empty())
    {
        m_skip = true;
        ++m_vault.m_unopenedFolders;
    }
    else
    {
        Share share;
        share.m_id = TextFromUtf8(unserializeStr(cursor));
        share.m_encryptedKey = TextFromUtf8(unserializeStr(cursor));
        share.m_encryptedName = TextFromUtf8(unserializeStr(cursor));
        share.m_readOnly = unserializeStr(cursor) == "1";
        share.m_fullAccess = unserializeStr(cursor) == "1";
        if (cursor.HasMore())
            share.m_keyUnderVaultKey = ReadCipherItem(cursor);

        // The key under the vault key spares the RSA operation.
        SecureString key;
        if (!share.m_keyUnderVaultKey.empty())
        {
            const SecureBytes plain = m_key.Decrypt(share.m_keyUnderVaultKey.utf8_string(), true, false);
            key.assign(plain.begin(), plain.end());
        }
        if (key.empty())
            key = Utf8Secret(ObtainShareKey(share.m_encryptedKey, m_vault.m_privateKey));

        if (key.empty())
        {
            m_skip = true;
            ++m_vault.m_unopenedFolders;
        }
        else
        {
            m_folderKey = std::make_unique<FieldKey>(View(key));
            share.m_key = TextFromUtf8(View(key));
            const std::string encryptedName = share.m_encryptedName.utf8_string();
            m_folderName.clear();
            if (!encryptedName.empty())
            {
                const SecureBytes name = m_folderKey->Decrypt(encryptedName, true, false);
                m_folderName.assign(name.begin(), name.end());
                KeepToolkitUtf8(m_folderName);
            }
            share.m_name = TextFromUtf8(View(m_folderName));
            m_folderId = share.m_id.utf8_string();

            Account marker;
            marker.m_attributes.Set(KnownAttribute::Aid, m_folderId);
            marker.m_attributes.Set(KnownAttribute::Group, View(m_folderName));
            marker.m_attributes.Set(KnownAttribute::Url, FolderMarkerUrl);
            marker.m_attributes.Set(KnownAttribute::Sharefolderid, m_folderId);
            m_vault.m_accounts.push_back(std::move(marker));

            m_folderFullAccess = share.m_fullAccess;
            m_inFolder = true;
            m_vault.m_shares.push_back(std::move(share));
        }
    }
    // A placeholder keeps the shared-folder rules in force when no folder could be opened.
    if (m_vault.m_shares.empty())
    {
        Share placeholder;
        placeholder.m_id = "0";
        m_vault.m_shares.push_back(std::move(placeholder));
    }
}

void BlobReader::ReadPrivateKey(Cursor cursor)
{
    const std::string_view value(reinterpret_cast<const char*>(m_blob.data()) + cursor.m_position,
                                 cursor.m_end - cursor.m_position);
    m_vault.m_encryptedPrivateKey = TextFromUtf8(PlainText(value));
    const wxString privateKey = DecryptPrivateKey(m_vault.m_encryptedPrivateKey, m_keyText);
    if (!privateKey.empty())
        m_vault.m_privateKey = privateKey;
}

void BlobReader::ReadSecurityPrompts(Cursor cursor)
{
    for (std::size_t i = 0; i < Vault::SecurityPromptCount; ++i)
    {
        if (i >= 4 && !cursor.HasMore())
            break;
        m_vault.m_securityPrompts[i] = unserializeStr(cursor) == "1";
    }
}
