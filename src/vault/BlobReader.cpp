#include "vault/BlobReader.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "crypto/ShareKeys.h"
#include "ground/Diagnostics.h"
#include "vault/BlobFormat.h"
#include "vault/SecretText.h"

#include <array>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>

namespace
{
// Plain texts of values decrypted with a vault key, so that a value is decrypted once per run. Keyed
// by the key text and the cipher bytes together: a second vault opened in the same run, under another
// key, never receives a plain text of the first.
class DecryptedCache
{
  public:
    bool Find(std::string_view keyText, std::string_view cipher, wxString& plain)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto byKey = m_values.find(keyText);
        if (byKey == m_values.end())
            return false;
        auto found = byKey->second.find(cipher);
        if (found == byKey->second.end())
            return false;
        plain = found->second;
        return true;
    }

    void Enter(std::string_view keyText, std::string_view cipher, const wxString& plain)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto byKey = m_values.find(keyText);
        if (byKey == m_values.end())
            byKey = m_values.emplace(SecureString(keyText), Values()).first;
        byKey->second.emplace(std::string(cipher), plain);
    }

  private:
    struct BytesHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
    };
    using Values = std::unordered_map<std::string, wxString, BytesHash, std::equal_to<>>;

    std::mutex m_lock;
    std::map<SecureString, Values, std::less<>> m_values;
};

DecryptedCache& Cache()
{
    static DecryptedCache cache;
    return cache;
}

std::string_view View(const SecureString& text)
{
    return std::string_view(text.data(), text.size());
}

// A single decrypted value read as UTF-8, as a field of the XML form is decrypted.
wxString DecryptText(std::string_view keyText, std::string_view cipherText)
{
    if (cipherText.empty())
        return wxString();
    return TextFromUtf8(Decrypt(keyText, cipherText, true, false));
}

// CBC raw cipher bytes are "!", 16 IV bytes and whole blocks; the form is told by the length alone.
bool IsCbcRaw(std::string_view cipher)
{
    return cipher.size() % 16 == 1 && cipher.size() > 32;
}

// The CBC text form of CBC raw bytes: "!", base64 of the IV, "|", base64 of the cipher bytes.
std::string CbcTextForm(std::string_view cipher)
{
    std::string text = "!";
    text.append(Base64Encode(cipher.substr(1, 16))).append("|").append(Base64Encode(cipher.substr(17)));
    return text;
}

// A form field gives the entry its user name or password when the entry has none.
void FillInCredential(Account& owner, const wxString& attribute, const wxString& groupAttribute,
                      const wxString& value)
{
    if (!GetAttribute(owner.m_attributes, attribute).empty())
        return;
    owner.m_attributes[attribute] = value;
    owner.m_fieldGroups.front().m_attributes[groupAttribute] = value;
}

// A plain value: UTF-8 text; anything else gives the empty text and a debug-log entry.
wxString PlainText(std::string_view bytes)
{
    bool valid = true;
    wxString text = TextFromUtf8(bytes, &valid);
    if (!valid)
        LogDebug("info", "Conversion to UTF8 failed in unserializeStr");
    return text;
}

std::uint32_t BigEndian(const unsigned char* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
           (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}
} // namespace

BlobReader::BlobReader(const SecureBytes& blob, const wxString& keyText, Vault& vault)
    : m_blob(blob), m_keyText(keyText), m_keyUtf8(Utf8Secret(keyText)), m_vault(vault)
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
            m_vault.m_attributes["accts_version"] = PlainText(
                std::string_view(reinterpret_cast<const char*>(m_blob.data()) + payload.m_position, length));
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

wxString BlobReader::unserializeStr(Cursor& cursor) const
{
    return PlainText(ReadItem(cursor));
}

wxString BlobReader::ReadEncryptedItem(Cursor& cursor)
{
    const std::string_view cipher = ReadItem(cursor);
    if (cipher.empty())
        return wxString();

    const bool useCache = !m_inFolder;
    wxString plain;
    if (useCache && Cache().Find(View(m_keyUtf8), cipher, plain))
        return plain;

    const bool cbc = IsCbcRaw(cipher);
    const std::string textForm = cbc ? CbcTextForm(cipher) : std::string();
    const std::string_view key = m_inFolder ? View(m_folderKey) : View(m_keyUtf8);
    plain = TextFromUtf8(Decrypt(key, cbc ? std::string_view(textForm) : cipher, false, cbc));

    if (useCache)
        Cache().Enter(View(m_keyUtf8), cipher, plain);
    return plain;
}

wxString BlobReader::ReadCipherItem(Cursor& cursor) const
{
    const std::string_view cipher = ReadItem(cursor);
    if (cipher.empty())
        return wxString();
    return IsCbcRaw(cipher) ? CbcTextForm(cipher) : Base64Encode(cipher);
}

wxString BlobReader::AdjustGroup(const wxString& group) const
{
    wxString adjusted = group;
    if (m_inFolder)
        adjusted = group.empty() ? m_folderName : m_folderName + "\\" + group;
    if (adjusted.empty())
        adjusted = NoGroupName();
    return adjusted;
}

void BlobReader::ReadEntry(Cursor cursor, std::span<const ItemSpec> items, std::size_t mandatory,
                           bool application)
{
    Account account;
    account.m_application = application;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        if (i >= mandatory && !cursor.HasMore())
            break;
        const ItemSpec& item = items[i];
        wxString value;
        if (item.m_coding == Itemcoding::Plain)
            value = unserializeStr(cursor);
        else if (item.m_coding == Itemcoding::Hex)
            value = HexToText(ReadItem(cursor));
        else
            value = ReadEncryptedItem(cursor);
        account.m_attributes[item.m_name] = value;
    }
    // Items beyond those known here are ignored.
    account.m_attributes["group"] = AdjustGroup(account.m_attributes["group"]);
    if (m_inFolder)
    {
        account.m_attributes["sharefolderid"] = m_folderId;
        if (!m_folderFullAccess)
            account.m_attributes["sharedfromaid"] = "1";
    }
    m_vault.m_accounts.push_back(std::move(account));
}

void BlobReader::ReadField(Cursor cursor, bool otherField)
{
    if (m_vault.m_accounts.empty())
        return;
    Account& owner = m_vault.m_accounts.back();
    AttributeMap& attributes = owner.m_attributes;

    if (!HasAttribute(attributes, "save_all"))
    {
        const bool noCredentials =
            GetAttribute(attributes, "username").empty() && GetAttribute(attributes, "password").empty();
        attributes["save_all"] = otherField && noCredentials ? "1" : "0";
    }
    if (owner.m_fieldGroups.empty())
    {
        FieldGroup group;
        group.m_attributes["u"] = GetAttribute(attributes, "username");
        group.m_attributes["p"] = GetAttribute(attributes, "password");
        group.m_attributes["url"] = GetAttribute(attributes, "url");
        owner.m_fieldGroups.push_back(std::move(group));
    }
    FieldGroup& first = owner.m_fieldGroups.front();

    AttributeMap field;
    field["name"] = unserializeStr(cursor);
    const wxString type = unserializeStr(cursor);
    field["type"] = type;
    const bool encrypted = IsEncryptedFieldType(type);
    field["value"] = encrypted ? ReadEncryptedItem(cursor) : unserializeStr(cursor);
    field["checked"] = unserializeStr(cursor);
    if (cursor.HasMore())
        field["formname"] = unserializeStr(cursor);

    if (type == "text")
        FillInCredential(owner, "username", "u", field["value"]);
    else if (type == "password")
        FillInCredential(owner, "password", "p", field["value"]);
    field["otherfield"] = otherField ? "1" : "0";
    first.m_fields.push_back(std::move(field));
}

void BlobReader::ReadApplicationField(Cursor cursor)
{
    if (m_vault.m_accounts.empty())
        return;
    Account& owner = m_vault.m_accounts.back();
    AttributeMap& attributes = owner.m_attributes;

    if (owner.m_fieldGroups.empty())
    {
        FieldGroup group;
        group.m_attributes["appname"] = GetAttribute(attributes, "appname");
        owner.m_fieldGroups.push_back(std::move(group));
    }
    FieldGroup& first = owner.m_fieldGroups.front();

    AttributeMap field;
    field["id"] = unserializeStr(cursor);
    field["value"] = ReadEncryptedItem(cursor);
    const wxString type = unserializeStr(cursor);
    field["type"] = type;

    if (type.empty())
        FillInCredential(owner, "username", "u", field["value"]);
    else if (type == "password")
        FillInCredential(owner, "password", "p", field["value"]);
    first.m_fields.push_back(std::move(field));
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
        share.m_id = unserializeStr(cursor);
        share.m_encryptedKey = unserializeStr(cursor);
        share.m_encryptedName = unserializeStr(cursor);
        share.m_readOnly = unserializeStr(cursor) == "1";
        share.m_fullAccess = unserializeStr(cursor) == "1";
        if (cursor.HasMore())
            share.m_keyUnderVaultKey = ReadCipherItem(cursor);

        // The key under the vault key spares the RSA operation.
        SecureString key;
        if (!share.m_keyUnderVaultKey.empty())
        {
            const SecureBytes plain =
                Decrypt(View(m_keyUtf8), share.m_keyUnderVaultKey.utf8_string(), true, false);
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
            share.m_key = TextFromUtf8(View(key));
            share.m_name = DecryptText(View(key), share.m_encryptedName.utf8_string());

            Account marker;
            marker.m_attributes["aid"] = share.m_id;
            marker.m_attributes["group"] = share.m_name;
            marker.m_attributes["url"] = FolderMarkerUrl;
            marker.m_attributes["sharefolderid"] = share.m_id;
            m_vault.m_accounts.push_back(std::move(marker));

            m_folderKey = key;
            m_folderName = share.m_name;
            m_folderId = share.m_id;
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
    m_vault.m_encryptedPrivateKey = PlainText(value);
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
