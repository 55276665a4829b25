#include "vault/VaultCompare.h"

#include "vault/BlobFormat.h"
#include "vault/ListModel.h"
#include "vault/SecretText.h"

#include <algorithm>
#include <array>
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
    const std::string* m_folderName = nullptr; // the share's name in UTF-8
};

bool IsMarkerOf(const Account& entry, std::string_view shareId)
{
    return !entry.m_application && entry.m_attributes.Get(KnownAttribute::Url) == FolderMarkerUrl &&
           entry.m_attributes.Get(KnownAttribute::Aid) == shareId;
}

// A folder whose key is known is written and read back; the placeholder of folders that could not be
// opened has none.
bool Openable(const Share& share)
{
    return !share.m_key.empty();
}

// `folderNames` gets the UTF-8 names of the folders, which the entries point to. One pass over the
// entries: the own ones in order, then each folder's marker and entries in the folders' order.
std::vector<Expected> ExpectedEntries(const Vault& shown, std::vector<std::string>& folderNames)
{
    std::vector<std::string> ids;
    std::vector<const Share*> shares;
    folderNames.clear();
    folderNames.reserve(shown.m_shares.size());
    for (const Share& share : shown.m_shares)
        if (Openable(share))
        {
            ids.push_back(share.m_id.utf8_string());
            shares.push_back(&share);
            folderNames.push_back(share.m_name.utf8_string());
        }
    std::vector<Expected> expected;
    expected.reserve(shown.m_accounts.size() + shares.size());
    std::vector<std::vector<const Account*>> inFolder(shares.size());
    for (const Account& account : shown.m_accounts)
    {
        const std::string_view folder = account.m_attributes.Get(KnownAttribute::Sharefolderid);
        if (folder.empty() && !account.m_attributes.Has(KnownAttribute::Sharefolderid))
        {
            expected.push_back({&account, nullptr, nullptr});
            continue;
        }
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (folder == ids[i] && !IsMarkerOf(account, ids[i]))
                inFolder[i].push_back(&account);
    }
    for (std::size_t i = 0; i < shares.size(); ++i)
    {
        expected.push_back({nullptr, shares[i], &folderNames[i]});
        for (const Account* account : inFolder[i])
            expected.push_back({account, shares[i], &folderNames[i]});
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

// The same as a view: the value itself where the reader keeps it as it is, else AsRead in `scratch`.
std::string_view ReadView(std::string_view written, bool encrypted, SecureString& scratch)
{
    if (IsValidUtf8(written) && (!encrypted || written.find('\0') == std::string_view::npos))
        return written;
    scratch = AsRead(written, encrypted);
    return scratch;
}

bool SameAsRead(std::string_view written, std::string_view read, bool encrypted)
{
    // The common case first: the reader gave the value back as it was written.
    if (written == read)
        return true;
    SecureString scratch;
    return ReadView(written, encrypted, scratch) == read;
}

// The group as the file gives it back: relative to the folder when written, the folder's name put in
// front again when read, and the "(none)" group for an empty one.
bool SameGroup(std::string_view group, const std::string* folderName, std::string_view noGroupName,
               std::string_view read)
{
    const bool inShare = folderName != nullptr;
    const std::string_view folder = inShare ? std::string_view(*folderName) : std::string_view();
    std::string_view inFolder = group;
    if (inShare)
    {
        if (group == folder)
            inFolder = std::string_view();
        else if (group.size() > folder.size() && group.starts_with(folder) && group[folder.size()] == '\\')
            inFolder = group.substr(folder.size() + 1);
    }
    if (inFolder == noGroupName)
        inFolder = std::string_view();
    SecureString scratch;
    const std::string_view part = ReadView(inFolder, true, scratch);
    if (folder.empty() && part.empty())
        return read == noGroupName;
    if (!inShare || part.empty())
        return read == (inShare ? folder : part);
    return read.size() == folder.size() + 1 + part.size() && read.starts_with(folder) &&
           read[folder.size()] == '\\' && read.ends_with(part);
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

wxString DiffersIn(const Account& shown, std::size_t position, std::string_view what)
{
    return wxString::Format(_("%s differs in its %s"), EntryName(shown, position), TextFromUtf8(what));
}

// Both sides' values of many names are wanted: a set is read in one pass (Attributes::GetSorted)
// rather than searched name by name. The item lists are sorted by name.
constexpr std::size_t MaxItems = 32;
using ItemValues = std::array<std::string_view, MaxItems>;

struct ItemList
{
    std::vector<ItemSpec> m_items;
    std::vector<KnownAttribute> m_names;
    std::size_t m_typeIndex = 0; // of "type", where the list has it
};

ItemList Sorted(std::vector<ItemSpec> items)
{
    std::sort(items.begin(), items.end(),
              [](const ItemSpec& a, const ItemSpec& b) { return a.m_name < b.m_name; });
    ItemList list;
    for (const ItemSpec& item : items)
    {
        if (item.m_name == KnownAttribute::Type)
            list.m_typeIndex = list.m_names.size();
        list.m_names.push_back(item.m_name);
    }
    list.m_items = std::move(items);
    return list;
}

void ValuesOf(const Attributes& attributes, const ItemList& list, ItemValues& values)
{
    attributes.GetSorted(list.m_names, std::span(values.data(), list.m_names.size()));
}

// An entry's items, with the folder id and (for an application, whose chunk has none) the user name
// and password that the reader takes from the fields.
const ItemList& EntryItems(bool application)
{
    static const ItemList site = []
    {
        std::vector<ItemSpec> items(AccountItems.begin(), AccountItems.end());
        items.push_back({KnownAttribute::Sharefolderid, Itemcoding::Plain});
        return Sorted(items);
    }();
    static const ItemList app = []
    {
        std::vector<ItemSpec> items(ApplicationItems.begin(), ApplicationItems.end());
        items.push_back({KnownAttribute::Sharefolderid, Itemcoding::Plain});
        items.push_back({KnownAttribute::Username, Itemcoding::Encrypted});
        items.push_back({KnownAttribute::Password, Itemcoding::Encrypted});
        return Sorted(items);
    }();
    return application ? app : site;
}

// A form field's items; the value's coding depends on the field's type.
const ItemList& FieldItems(bool application)
{
    static const ItemList site = Sorted({{KnownAttribute::Name, Itemcoding::Plain},
                                         {KnownAttribute::Type, Itemcoding::Plain},
                                         {KnownAttribute::Value, Itemcoding::Encrypted},
                                         {KnownAttribute::Checked, Itemcoding::Plain},
                                         {KnownAttribute::Formname, Itemcoding::Plain},
                                         {KnownAttribute::Otherfield, Itemcoding::Plain}});
    static const ItemList app = Sorted({{KnownAttribute::Id, Itemcoding::Plain},
                                        {KnownAttribute::Value, Itemcoding::Encrypted},
                                        {KnownAttribute::Type, Itemcoding::Plain}});
    return application ? app : site;
}

wxString CompareFields(const Account& shown, const Account& read, std::size_t position)
{
    const std::vector<Attributes>& written = FirstFields(shown);
    const std::vector<Attributes>& back = FirstFields(read);
    if (written.size() != back.size())
        return wxString::Format(_("%s has %zu form fields in the file instead of %zu"),
                                EntryName(shown, position), back.size(), written.size());
    const ItemList& list = FieldItems(shown.m_application);
    const std::vector<ItemSpec>& items = list.m_items;
    ItemValues ours, theirs;
    for (std::size_t i = 0; i < written.size(); ++i)
    {
        ValuesOf(written[i], list, ours);
        ValuesOf(back[i], list, theirs);
        const bool encryptedValue = shown.m_application || IsEncryptedFieldType(ours[list.m_typeIndex]);
        for (std::size_t item = 0; item < items.size(); ++item)
        {
            const KnownAttribute name = items[item].m_name;
            const bool same =
                name == KnownAttribute::Otherfield
                    ? (ours[item] == "1") == (theirs[item] == "1")
                    : SameAsRead(ours[item], theirs[item], name == KnownAttribute::Value && encryptedValue);
            if (!same)
                return wxString::Format(_("%s differs in its form field %zu (%s)"),
                                        EntryName(shown, position), i + 1,
                                        TextFromUtf8(AttributeName(name).Text()));
        }
    }
    return wxString();
}

wxString CompareEntry(const Expected& expected, const Account& read, std::size_t position,
                      std::string_view noGroupName)
{
    const Account& shown = *expected.m_account;
    if (shown.m_application != read.m_application)
        return wxString::Format(_("%s is no longer an application"), EntryName(shown, position));
    const ItemList& list = EntryItems(shown.m_application);
    const std::vector<ItemSpec>& items = list.m_items;
    ItemValues ours, theirs;
    ValuesOf(shown.m_attributes, list, ours);
    ValuesOf(read.m_attributes, list, theirs);
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const ItemSpec& item = items[i];
        const std::string_view value = ours[i];
        bool same = false;
        if (item.m_name == KnownAttribute::Group)
            same = SameGroup(value, expected.m_folderName, noGroupName, theirs[i]);
        else if (item.m_name == KnownAttribute::Sharedfromaid && expected.m_share != nullptr &&
                 !expected.m_share->m_fullAccess)
            same = theirs[i] == "1";
        else if (item.m_name == KnownAttribute::Username || item.m_name == KnownAttribute::Password)
        {
            // The entry's own (an application has none in the file), else the first field's of the type.
            SecureString scratch, fromField;
            std::string_view credential =
                shown.m_application ? std::string_view() : ReadView(value, true, scratch);
            if (credential.empty())
            {
                const bool user = item.m_name == KnownAttribute::Username;
                fromField = FieldCredential(shown, user ? (shown.m_application ? "" : "text") : "password");
                credential = fromField;
            }
            same = credential == theirs[i];
        }
        else
            same = SameAsRead(value, theirs[i], item.m_coding == Itemcoding::Encrypted);
        if (!same)
            return DiffersIn(shown, position, AttributeName(item.m_name).Text());
    }
    return CompareFields(shown, read, position);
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

} // namespace

wxString FirstExportDifference(const Vault& shown, const Vault& readBack)
{
    std::vector<std::string> folderNames;
    const std::vector<Expected> expected = ExpectedEntries(shown, folderNames);
    if (expected.size() != readBack.m_accounts.size())
    {
        // Counted as the person counts them, without the folders' markers, where that shows the loss.
        const std::size_t written = WithoutPlaceholders(expected), read = CountEntries(readBack);
        return written != read
                   ? wxString::Format(_("%zu entries were written but %zu read back"), written, read)
                   : wxString::Format(_("%zu entries were written but %zu read back"), expected.size(),
                                      readBack.m_accounts.size());
    }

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
