#include "vault/VaultExport.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "vault/BlobFormat.h"
#include "vault/BlobWriter.h"
#include "vault/SecretText.h"

#include <array>
#include <map>

namespace
{
std::string_view View(const SecureString& text)
{
    return std::string_view(text.data(), text.size());
}

template <std::size_t Count>
void WriteItems(BlobWriter& blob, const Attributes& attributes, const std::array<ItemSpec, Count>& specs,
                const FieldKey& key, std::string_view group, std::string_view noGroupName)
{
    for (const ItemSpec& item : specs)
    {
        const bool isGroup = item.m_name == KnownAttribute::Group;
        const std::string_view value = isGroup ? group : attributes.Get(item.m_name);
        if (item.m_coding == Itemcoding::Plain)
            blob.TextItem(value);
        else if (item.m_coding == Itemcoding::Hex)
            blob.HexItem(value);
        else if (isGroup && value == noGroupName)
            blob.EncryptedItem(key, std::string_view());
        else
            blob.EncryptedItem(key, value);
    }
}

// An application's field: its id, encrypted value and type, as "AACF".
void WriteApplicationField(BlobWriter& blob, const Attributes& field, const FieldKey& key)
{
    const std::size_t chunk = blob.BeginChunk("AACF");
    blob.TextItem(field.Get(KnownAttribute::Id));
    blob.EncryptedItem(key, field.Get(KnownAttribute::Value));
    blob.TextItem(field.Get(KnownAttribute::Type));
    blob.EndChunk(chunk);
}

// A site's field: name, type, value (encrypted for the types that hide it), checked and form name, as
// "ACFL", or "ACOF" for a field outside the form.
void WriteSiteField(BlobWriter& blob, const Attributes& field, const FieldKey& key)
{
    const std::size_t chunk = blob.BeginChunk(field.Get(KnownAttribute::Otherfield) == "1" ? "ACOF" : "ACFL");
    const std::string_view type = field.Get(KnownAttribute::Type);
    blob.TextItem(field.Get(KnownAttribute::Name));
    blob.TextItem(type);
    if (IsEncryptedFieldType(type))
        blob.EncryptedItem(key, field.Get(KnownAttribute::Value));
    else
        blob.TextItem(field.Get(KnownAttribute::Value));
    blob.TextItem(field.Get(KnownAttribute::Checked));
    blob.TextItem(field.Get(KnownAttribute::Formname));
    blob.EndChunk(chunk);
}

// The entry ("AACT" or "ACCT") and the fields of its first field group. `group` stands in for the
// entry's own "group".
void WriteEntryTo(BlobWriter& blob, const Account& account, const FieldKey& key, std::string_view group,
                  std::string_view noGroupName)
{
    const bool application = account.m_application;
    const std::size_t chunk = blob.BeginChunk(application ? "AACT" : "ACCT");
    if (application)
        WriteItems(blob, account.m_attributes, ApplicationItems, key, group, noGroupName);
    else
        WriteItems(blob, account.m_attributes, AccountItems, key, group, noGroupName);
    blob.EndChunk(chunk);
    if (account.m_fieldGroups.empty())
        return;
    for (const Attributes& field : account.m_fieldGroups.front().m_fields)
    {
        if (application)
            WriteApplicationField(blob, field, key);
        else
            WriteSiteField(blob, field, key);
    }
}

// The folder's entries are written with their group relative to the folder.
std::string_view GroupInFolder(std::string_view group, std::string_view folderName)
{
    if (group == folderName)
        return std::string_view();
    if (group.size() > folderName.size() && group.starts_with(folderName) && group[folderName.size()] == '\\')
        return group.substr(folderName.size() + 1);
    return group;
}

bool IsMarkerOf(const Account& entry, std::string_view shareId)
{
    return !entry.m_application && entry.m_attributes.Get(KnownAttribute::Url) == FolderMarkerUrl &&
           entry.m_attributes.Get(KnownAttribute::Aid) == shareId;
}

// An upper bound of the blob's size: every value with its length, an IV and a block of padding for
// each item that may be encrypted, and the chunk headers. Close to the size written, since the
// whole reserve is wiped when the blob is freed.
std::size_t BlobSizeBound(const Vault& vault)
{
    constexpr std::size_t itemLength = 4;
    constexpr std::size_t cipherGrowth = 17 + 16;
    std::size_t bytes = 1024;
    auto add = [&bytes](const Attributes& attributes, std::size_t items, std::size_t encrypted)
    { bytes += 8 + attributes.ValueBytes() * 2 + items * itemLength + encrypted * cipherGrowth; };
    for (const Account& account : vault.m_accounts)
    {
        add(account.m_attributes, AccountItems.size(), 7);
        for (const FieldGroup& group : account.m_fieldGroups)
            for (const Attributes& field : group.m_fields)
                add(field, 6, 1);
    }
    for (const Share& share : vault.m_shares)
        bytes += 8 + 6 * (itemLength + cipherGrowth) + share.m_encryptedKey.length() +
                 share.m_encryptedName.length() + share.m_keyUnderVaultKey.length();
    return bytes + vault.m_encryptedPrivateKey.length();
}
} // namespace

SecureString WriteEntry(const Account& account, const wxString& keyText)
{
    BlobWriter blob;
    const FieldKey key(View(Utf8Secret(keyText)));
    WriteEntryTo(blob, account, key, account.m_attributes.Get(KnownAttribute::Group),
                 NoGroupName().utf8_string());
    return blob.Data();
}

std::string SerialiseVault(const Vault& vault, const wxString& keyText)
{
    const SecureString keyUtf8 = Utf8Secret(keyText);
    return Encrypt(View(keyUtf8), View(WriteVaultBody(vault, keyText)));
}

SecureString WriteVaultBody(const Vault& vault, const wxString& keyText)
{
    const SecureString keyUtf8 = Utf8Secret(keyText);
    const FieldKey key(View(keyUtf8));
    const std::string noGroupName = NoGroupName().utf8_string();
    BlobWriter blob;
    blob.Reserve(BlobSizeBound(vault));

    blob.Chunk("KVAV", vault.m_attributes.Get(KnownAttribute::AcctsVersion));
    blob.Chunk("CBCU", vault.m_cbcMode ? "1" : "0");
    const std::size_t prompts = blob.BeginChunk("SPMT");
    for (bool flag : vault.m_securityPrompts)
        blob.FlagItem(flag);
    blob.EndChunk(prompts);

    // Folder entries are put aside by folder, keeping the order of the accounts list.
    std::map<std::string_view, std::vector<const Account*>> byFolder;
    for (const Account& account : vault.m_accounts)
    {
        if (!account.m_attributes.Has(KnownAttribute::Sharefolderid))
            WriteEntryTo(blob, account, key, account.m_attributes.Get(KnownAttribute::Group), noGroupName);
        else
            byFolder[account.m_attributes.Get(KnownAttribute::Sharefolderid)].push_back(&account);
    }

    if (!vault.m_shares.empty())
    {
        if (!vault.m_encryptedPrivateKey.empty())
            blob.Chunk("PRIK", View(Utf8Secret(vault.m_encryptedPrivateKey)));
        for (const Share& share : vault.m_shares)
        {
            const std::string id = share.m_id.utf8_string();
            const std::size_t chunk = blob.BeginChunk("SHAR");
            blob.TextItem(id);
            blob.TextItem(share.m_encryptedKey.utf8_string());
            blob.TextItem(share.m_encryptedName.utf8_string());
            blob.FlagItem(share.m_readOnly);
            blob.FlagItem(share.m_fullAccess);
            blob.CipherItem(share.m_keyUnderVaultKey.utf8_string());
            blob.EndChunk(chunk);

            auto entries = byFolder.find(id);
            if (entries == byFolder.end())
                continue;
            const FieldKey folderKey(View(Utf8Secret(share.m_key)));
            const SecureString folderName = Utf8Secret(share.m_name);
            for (const Account* entry : entries->second)
            {
                // The "SHAR" chunk makes the folder's marker again when read; written as an entry it
                // would come back once more with every export.
                if (IsMarkerOf(*entry, id))
                    continue;
                WriteEntryTo(blob, *entry, folderKey,
                             GroupInFolder(entry->m_attributes.Get(KnownAttribute::Group), View(folderName)),
                             noGroupName);
            }
        }
    }

    SecureString body;
    body.reserve(5 + (blob.View().size() + 2) / 3 * 4);
    body.append("KVB64");
    AppendBase64(blob.View(), body);
    return body;
}
