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
template <std::size_t Count>
void WriteItems(BlobWriter& items, const AttributeMap& attributes, const std::array<ItemSpec, Count>& specs,
                std::string_view keyText, const wxString& group)
{
    for (const ItemSpec& item : specs)
    {
        const bool isGroup = item.m_name == "group";
        const wxString& value = isGroup ? group : GetAttribute(attributes, item.m_name);
        if (item.m_coding == Itemcoding::Plain)
        {
            items.TextItem(value);
        }
        else if (item.m_coding == Itemcoding::Hex)
        {
            items.HexItem(value);
        }
        else if (isGroup && value == NoGroupName())
        {
            items.EncryptedItem(keyText, wxString());
        }
        else
        {
            items.EncryptedItem(keyText, value);
        }
    }
}

// An application's field: its id, encrypted value and type, as "AACF".
std::string_view WriteApplicationField(BlobWriter& items, const AttributeMap& field, std::string_view keyText)
{
    items.TextItem(GetAttribute(field, "id"));
    items.EncryptedItem(keyText, GetAttribute(field, "value"));
    items.TextItem(GetAttribute(field, "type"));
    return "AACF";
}

// A site's field: name, type, value (encrypted for the types that hide it), checked and form name, as
// "ACFL", or "ACOF" for a field outside the form.
std::string_view WriteSiteField(BlobWriter& items, const AttributeMap& field, std::string_view keyText)
{
    const wxString& type = GetAttribute(field, "type");
    items.TextItem(GetAttribute(field, "name"));
    items.TextItem(type);
    if (IsEncryptedFieldType(type))
        items.EncryptedItem(keyText, GetAttribute(field, "value"));
    else
        items.TextItem(GetAttribute(field, "value"));
    items.TextItem(GetAttribute(field, "checked"));
    items.TextItem(GetAttribute(field, "formname"));
    return GetAttribute(field, "otherfield") == "1" ? "ACOF" : "ACFL";
}

// The entry ("AACT" or "ACCT") and the fields of its first field group. `group` stands in for the
// entry's own "group".
void WriteEntryTo(BlobWriter& blob, const Account& account, std::string_view keyText, const wxString& group)
{
    const bool application = account.m_application;
    BlobWriter items;
    if (application)
        WriteItems(items, account.m_attributes, ApplicationItems, keyText, group);
    else
        WriteItems(items, account.m_attributes, AccountItems, keyText, group);
    blob.Chunk(application ? "AACT" : "ACCT", items);
    if (account.m_fieldGroups.empty())
        return;
    for (const AttributeMap& field : account.m_fieldGroups.front().m_fields)
    {
        BlobWriter fieldItems;
        const std::string_view tag = application ? WriteApplicationField(fieldItems, field, keyText)
                                                 : WriteSiteField(fieldItems, field, keyText);
        blob.Chunk(tag, fieldItems);
    }
}

std::string_view View(const SecureString& text)
{
    return std::string_view(text.data(), text.size());
}

// The folder's entries are written with their group relative to the folder.
wxString GroupInFolder(const wxString& group, const wxString& folderName)
{
    if (group == folderName)
        return wxString();
    if (group.StartsWith(folderName + "\\"))
        return group.Mid(folderName.length() + 1);
    return group;
}
bool IsMarkerOf(const Account& entry, const Share& share)
{
    return !entry.m_application && GetAttribute(entry.m_attributes, "url") == FolderMarkerUrl &&
           GetAttribute(entry.m_attributes, "aid") == share.m_id;
}
} // namespace

SecureString WriteEntry(const Account& account, const wxString& keyText)
{
    BlobWriter blob;
    WriteEntryTo(blob, account, View(Utf8Secret(keyText)), GetAttribute(account.m_attributes, "group"));
    return blob.Data();
}

std::string SerialiseVault(const Vault& vault, const wxString& keyText)
{
    const SecureString key = Utf8Secret(keyText);
    BlobWriter blob;

    blob.Chunk("KVAV", View(Utf8Secret(GetAttribute(vault.m_attributes, "accts_version"))));
    blob.Chunk("CBCU", vault.m_cbcMode ? "1" : "0");
    BlobWriter prompts;
    for (bool flag : vault.m_securityPrompts)
        prompts.FlagItem(flag);
    blob.Chunk("SPMT", prompts);

    // Folder entries are put aside by folder, keeping the order of the accounts list.
    std::map<wxString, std::vector<const Account*>> byFolder;
    for (const Account& account : vault.m_accounts)
    {
        auto folder = account.m_attributes.find("sharefolderid");
        if (folder == account.m_attributes.end())
            WriteEntryTo(blob, account, View(key), GetAttribute(account.m_attributes, "group"));
        else
            byFolder[folder->second].push_back(&account);
    }

    if (!vault.m_shares.empty())
    {
        if (!vault.m_encryptedPrivateKey.empty())
            blob.Chunk("PRIK", View(Utf8Secret(vault.m_encryptedPrivateKey)));
        for (const Share& share : vault.m_shares)
        {
            BlobWriter items;
            items.TextItem(share.m_id);
            items.TextItem(share.m_encryptedKey);
            items.TextItem(share.m_encryptedName);
            items.FlagItem(share.m_readOnly);
            items.FlagItem(share.m_fullAccess);
            items.CipherItem(share.m_keyUnderVaultKey.utf8_string());
            blob.Chunk("SHAR", items);

            auto entries = byFolder.find(share.m_id);
            if (entries == byFolder.end())
                continue;
            const SecureString folderKey = Utf8Secret(share.m_key);
            for (const Account* entry : entries->second)
            {
                // The "SHAR" chunk makes the folder's marker again when read; written as an entry it
                // would come back once more with every export.
                if (IsMarkerOf(*entry, share))
                    continue;
                wxString group = GroupInFolder(GetAttribute(entry->m_attributes, "group"), share.m_name);
                WriteEntryTo(blob, *entry, View(folderKey), group);
                WipeText(group);
            }
        }
    }

    std::string encoded = Base64Encode(blob.View());
    SecureString body;
    body.reserve(5 + encoded.size());
    body.append("KVB64").append(encoded);
    WipeString(encoded);
    return Encrypt(View(key), View(body));
}
