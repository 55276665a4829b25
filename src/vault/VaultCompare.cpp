#include "vault/VaultCompare.h"

#include "vault/BlobFormat.h"
#include "vault/ListModel.h"
#include "vault/SecretText.h"

#include <span>
#include <string>
#include <vector>

#include <wx/intl.h>

// Deliberately not compared, since the format does not carry them: attributes outside the entry
// chunks' item lists (e.g. the XML form's "id", "favico", "isbookmark"), the field groups' own
// attributes and every group after the first, and the folders that could not be opened.

namespace
{
// One entry as the file should hold it: a written entry with its folder, or the marker that a
// folder's "SHAR" chunk makes when read.
struct Expected
{
    const Account* m_account = nullptr;
    const Share* m_share = nullptr;
};

bool IsMarkerOf(const Account& entry, const wxString& shareId)
{
    return !entry.m_application && entry.m_attributes.Get(KnownAttribute::Url) == FolderMarkerUrl &&
           TextFromUtf8(entry.m_attributes.Get(KnownAttribute::Aid)) == shareId;
}

// A folder whose key is known is written and read back; the placeholder of folders that could not be
// opened has none.
bool Openable(const Share& share)
{
    return !share.m_key.empty();
}

std::vector<Expected> ExpectedEntries(const Vault& shown)
{
    std::vector<Expected> expected;
    for (const Account& account : shown.m_accounts)
        if (!account.m_attributes.Has(KnownAttribute::Sharefolderid))
            expected.push_back({&account, nullptr});
    for (const Share& share : shown.m_shares)
    {
        if (!Openable(share))
            continue;
        expected.push_back({nullptr, &share});
        const std::string id = share.m_id.utf8_string();
        for (const Account& account : shown.m_accounts)
            if (account.m_attributes.Get(KnownAttribute::Sharefolderid) == id &&
                !IsMarkerOf(account, share.m_id))
                expected.push_back({&account, &share});
    }
    return expected;
}

std::vector<Share> ExpectedShares(const Vault& shown)
{
    std::vector<Share> shares;
    for (const Share& share : shown.m_shares)
        if (Openable(share))
            shares.push_back(share);
    // The reader keeps the shared-folder rules in force with a placeholder when none could be opened.
    if (shares.empty() && !shown.m_shares.empty())
    {
        Share placeholder;
        placeholder.m_id = "0";
        shares.push_back(placeholder);
    }
    return shares;
}

// A value as the reader gives it back: an encrypted one ends at its first zero byte, and bytes that are
// not well-formed UTF-8 are read as the toolkit reads them (overlong forms shortened, else empty).
SecureString AsRead(std::string_view written, bool encrypted)
{
    if (encrypted)
        written = written.substr(0, written.find('\0'));
    SecureString text;
    if (IsValidUtf8(written))
        text.assign(written);
    else if (!ReadToolkitUtf8(written, text))
        text.clear();
    return text;
}

bool SameAsRead(std::string_view written, std::string_view read, bool encrypted)
{
    if (IsValidUtf8(written) && (!encrypted || written.find('\0') == std::string_view::npos))
        return written == read;
    return std::string_view(AsRead(written, encrypted)) == read;
}

// The group as the file gives it back: relative to the folder when written, the folder's name put in
// front again when read, and the "(none)" group for an empty one.
std::string ExpectedGroup(std::string_view group, const Share* share, std::string_view noGroupName)
{
    std::string folder = share != nullptr ? share->m_name.utf8_string() : std::string();
    std::string_view inFolder = group;
    if (share != nullptr)
    {
        if (group == folder)
            inFolder = std::string_view();
        else if (group.size() > folder.size() && group.starts_with(folder) && group[folder.size()] == '\\')
            inFolder = group.substr(folder.size() + 1);
    }
    if (inFolder == noGroupName)
        inFolder = std::string_view();
    const SecureString read = AsRead(inFolder, true);
    std::string result = folder;
    if (share != nullptr && !read.empty())
        result += "\\";
    result.append(read.data(), read.size());
    if (result.empty())
        result = noGroupName;
    return result;
}

// The first non-empty value of a first-group field of `type`, as read back: what the reader takes for
// an entry's user name or password when the entry has none.
SecureString FieldCredential(const Account& account, std::string_view type)
{
    if (account.m_fieldGroups.empty())
        return SecureString();
    for (const Attributes& field : account.m_fieldGroups.front().m_fields)
    {
        if (field.Get(KnownAttribute::Type) != type)
            continue;
        SecureString value = AsRead(field.Get(KnownAttribute::Value), true);
        if (!value.empty())
            return value;
    }
    return SecureString();
}

const std::vector<Attributes>& FirstFields(const Account& account)
{
    static const std::vector<Attributes> none;
    return account.m_fieldGroups.empty() ? none : account.m_fieldGroups.front().m_fields;
}

wxString EntryName(const Account& account, std::size_t position)
{
    const wxString name = TextFromUtf8(account.m_attributes.Get(KnownAttribute::Name));
    if (!name.empty())
        return wxString::Format(_("the entry \"%s\""), name);
    return wxString::Format(_("entry %zu"), position + 1);
}

wxString DiffersIn(const wxString& entry, std::string_view what)
{
    return wxString::Format(_("%s differs in its %s"), entry, TextFromUtf8(what));
}

wxString CompareFields(const Account& shown, const Account& read, const wxString& entry)
{
    const std::vector<Attributes>& written = FirstFields(shown);
    const std::vector<Attributes>& back = FirstFields(read);
    if (written.size() != back.size())
        return wxString::Format(_("%s has %zu form fields in the file instead of %zu"), entry, back.size(),
                                written.size());
    static const KnownAttribute siteItems[] = {KnownAttribute::Name, KnownAttribute::Type,
                                               KnownAttribute::Value, KnownAttribute::Checked,
                                               KnownAttribute::Formname};
    static const KnownAttribute applicationItems[] = {KnownAttribute::Id, KnownAttribute::Value,
                                                      KnownAttribute::Type};
    const std::span<const KnownAttribute> items =
        shown.m_application ? std::span<const KnownAttribute>(applicationItems) : std::span(siteItems);
    for (std::size_t i = 0; i < written.size(); ++i)
    {
        const bool encryptedValue =
            shown.m_application || IsEncryptedFieldType(written[i].Get(KnownAttribute::Type));
        for (const KnownAttribute name : items)
            if (!SameAsRead(written[i].Get(name), back[i].Get(name),
                            name == KnownAttribute::Value && encryptedValue))
                return wxString::Format(_("%s differs in its form field %zu (%s)"), entry, i + 1,
                                        TextFromUtf8(AttributeName(name).Text()));
        if (!shown.m_application && (written[i].Get(KnownAttribute::Otherfield) == "1") !=
                                        (back[i].Get(KnownAttribute::Otherfield) == "1"))
            return wxString::Format(_("%s differs in its form field %zu (%s)"), entry, i + 1, "otherfield");
    }
    return wxString();
}

wxString CompareEntry(const Expected& expected, const Account& read, std::size_t position,
                      std::string_view noGroupName)
{
    const Account& shown = *expected.m_account;
    const wxString entry = EntryName(shown, position);
    if (shown.m_application != read.m_application)
        return wxString::Format(_("%s is no longer an application"), entry);
    const Attributes& written = shown.m_attributes;
    const Attributes& back = read.m_attributes;
    const std::span<const ItemSpec> items = shown.m_application ? std::span<const ItemSpec>(ApplicationItems)
                                                                : std::span<const ItemSpec>(AccountItems);
    for (const ItemSpec& item : items)
    {
        // User name and password below: the reader may take them from the fields.
        if (item.m_name == KnownAttribute::Username || item.m_name == KnownAttribute::Password)
            continue;
        std::string_view value = written.Get(item.m_name);
        bool same = false;
        if (item.m_name == KnownAttribute::Group)
            same = ExpectedGroup(value, expected.m_share, noGroupName) == back.Get(item.m_name);
        else if (item.m_name == KnownAttribute::Sharedfromaid && expected.m_share != nullptr &&
                 !expected.m_share->m_fullAccess)
            same = back.Get(item.m_name) == "1";
        else
            same = SameAsRead(value, back.Get(item.m_name), item.m_coding == Itemcoding::Encrypted);
        if (!same)
            return DiffersIn(entry, AttributeName(item.m_name).Text());
    }
    // The user name and password: the entry's own, else (and always for an application) the fields'.
    for (const auto& [name, type] : {std::pair{KnownAttribute::Username, shown.m_application ? "" : "text"},
                                     std::pair{KnownAttribute::Password, "password"}})
    {
        SecureString value = shown.m_application ? SecureString() : AsRead(written.Get(name), true);
        if (value.empty())
            value = FieldCredential(shown, type);
        if (std::string_view(value) != back.Get(name))
            return DiffersIn(entry, AttributeName(name).Text());
    }
    if (written.Get(KnownAttribute::Sharefolderid) != back.Get(KnownAttribute::Sharefolderid))
        return DiffersIn(entry, "sharefolderid");
    return CompareFields(shown, read, entry);
}

// The marker the folder's "SHAR" chunk makes: the folder's id, name and marker URL.
wxString CompareMarker(const Share& share, const Account& read)
{
    const std::string id = share.m_id.utf8_string();
    const Attributes& back = read.m_attributes;
    if (read.m_application || back.Get(KnownAttribute::Url) != FolderMarkerUrl ||
        back.Get(KnownAttribute::Aid) != id || back.Get(KnownAttribute::Sharefolderid) != id ||
        back.Get(KnownAttribute::Group) != share.m_name.utf8_string())
        return wxString::Format(_("the shared folder \"%s\" differs in its folder entry"), share.m_name);
    return wxString();
}

wxString CompareShares(const Vault& shown, const Vault& readBack)
{
    const std::vector<Share> expected = ExpectedShares(shown);
    if (expected.size() != readBack.m_shares.size())
        return wxString::Format(_("%zu shared folders were written but %zu read back"), expected.size(),
                                readBack.m_shares.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const Share& written = expected[i];
        const Share& back = readBack.m_shares[i];
        const char* what = nullptr;
        if (written.m_id != back.m_id)
            what = "id";
        else if (written.m_name != back.m_name)
            what = "name";
        else if (written.m_encryptedName != back.m_encryptedName)
            what = "encrypted name";
        else if (written.m_encryptedKey != back.m_encryptedKey)
            what = "encrypted key";
        else if (written.m_key != back.m_key || written.m_keyUnderVaultKey != back.m_keyUnderVaultKey)
            what = "key";
        else if (written.m_readOnly != back.m_readOnly)
            what = "read-only flag";
        else if (written.m_fullAccess != back.m_fullAccess)
            what = "full-access flag";
        if (what != nullptr)
            return wxString::Format(_("the shared folder \"%s\" differs in its %s"), written.m_name, what);
    }
    return wxString();
}

std::size_t WithoutPlaceholders(const std::vector<Expected>& entries)
{
    std::size_t count = 0;
    for (const Expected& entry : entries)
        count += entry.m_account != nullptr && !IsGroupPlaceholder(*entry.m_account);
    return count;
}

std::size_t WithoutPlaceholders(const std::vector<Account>& entries)
{
    std::size_t count = 0;
    for (const Account& entry : entries)
        count += !IsGroupPlaceholder(entry);
    return count;
}
} // namespace

wxString FirstExportDifference(const Vault& shown, const Vault& readBack)
{
    const std::vector<Expected> expected = ExpectedEntries(shown);
    const std::size_t written = WithoutPlaceholders(expected),
                      read = WithoutPlaceholders(readBack.m_accounts);
    if (written != read)
        return wxString::Format(_("%zu entries were written but %zu read back"), written, read);
    if (expected.size() != readBack.m_accounts.size())
        return wxString::Format(_("%zu entries were written but %zu read back"), expected.size(),
                                readBack.m_accounts.size());

    if (shown.m_attributes.Get(KnownAttribute::AcctsVersion) !=
        readBack.m_attributes.Get(KnownAttribute::AcctsVersion))
        return _("the vault differs in its version");
    if (shown.m_cbcMode != readBack.m_cbcMode)
        return _("the vault differs in its encryption mode");
    if (shown.m_securityPrompts != readBack.m_securityPrompts)
        return _("the vault differs in its security prompts");
    // The private key travels with the folders only.
    if (!shown.m_shares.empty() && shown.m_encryptedPrivateKey != readBack.m_encryptedPrivateKey)
        return _("the vault differs in its private key");
    const wxString shares = CompareShares(shown, readBack);
    if (!shares.empty())
        return shares;

    const std::string noGroupName = NoGroupName().utf8_string();
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const wxString difference = expected[i].m_account != nullptr
                                        ? CompareEntry(expected[i], readBack.m_accounts[i], i, noGroupName)
                                        : CompareMarker(*expected[i].m_share, readBack.m_accounts[i]);
        if (!difference.empty())
            return difference;
    }
    return wxString();
}
