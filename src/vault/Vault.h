#pragma once

#include <array>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "vault/Attributes.h"

// The decrypted data set of one open: the entries (web sites, secure notes, applications), the form
// fields remembered for them, the shared folders with their keys, the user's private key and the
// account-wide flags. Entry values are UTF-8 bytes in compact attribute sets (Attributes.h); a vault
// wipes its values when it is destroyed or overwritten.

// One remembered log-in form: "u", "p", "url" (and from the XML form "urid", "submit_id", ...; for an
// application "appname"), and one map per form field ("name", "type", "value", "checked",
// "formname", "otherfield"; for application fields "id", "type", "value").
struct FieldGroup
{
    Attributes m_attributes;
    std::vector<Attributes> m_fields;
};

struct Account
{
    Attributes m_attributes;
    std::vector<FieldGroup> m_fieldGroups;
    bool m_application = false; // identified by "appaid" instead of "aid"
};

struct Share
{
    wxString m_id;            // also the "sharefolderid" of the folder's entries
    wxString m_encryptedKey;  // folder key under the user's RSA public key, hexadecimal
    wxString m_encryptedName; // folder name as cipher text under the folder key
    bool m_readOnly = false;
    bool m_fullAccess = true; // false: the folder's entries are marked "sharedfromaid" "1"
    wxString m_name;
    wxString m_key;              // 64 hexadecimal digits
    wxString m_keyUnderVaultKey; // cipher text form, kept as read
};

class Vault
{
  public:
    static constexpr std::size_t SecurityPromptCount = 9;

    Vault() = default;
    Vault(const Vault& other) = default;
    Vault(Vault&& other) noexcept = default;
    Vault& operator=(const Vault& other);
    Vault& operator=(Vault&& other) noexcept;
    ~Vault();

    // Empties every member and wipes the texts that held decrypted data.
    void Clear();

    // Security-prompt flag `position`, counting from 1 (2: web site edit/delete, 3: secure note
    // edit/delete, 4: password copy); false outside 1..9.
    bool SecurityPrompt(std::size_t position) const;

    Attributes m_attributes; // "accts_version"; from the XML form every "accounts" attribute
    std::vector<Account> m_accounts;
    std::vector<Share> m_shares;
    wxString m_encryptedPrivateKey; // as read: hexadecimal cipher text
    wxString m_privateKey;          // hexadecimal DER of the RSA private key, or empty
    std::array<bool, SecurityPromptCount> m_securityPrompts{};
    bool m_cbcMode = false; // new encryptions write the CBC text form
    // Shared folders in the data whose key could not be recovered: they and their entries are left
    // out, and the open says so.
    std::size_t m_unopenedFolders = 0;
};

enum class EntryKind
{
    Site,
    SecureNote,
    Application,
    FolderMarker, // "url" "http://group": makes a shared folder's group exist
};

EntryKind GetEntryKind(const Account& account);

// The name of the entry's identifier: "appaid" for an application, "aid" for an entry read from the
// blob, "id" for one read from the XML form, which carries no "aid"; "aid" for a new entry.
AttributeName EntryIdName(const Account& account);
// True when the entry already has an identifier, that is, it exists on the service.
bool HasEntryId(const Account& account);

// The "url" of a shared-folder marker entry.
inline constexpr std::string_view FolderMarkerUrl = "http://group";

// The group name of entries without a group, as the parsers store it (translated).
wxString NoGroupName();

// The entry's user name: with a field group, its "u", or when that is empty the "value" of its first
// field of "type" "text"; without one, the "username" attribute.
std::string_view GetAccountUsername(const Account& account);
// The same with "p", the first field of "type" "password" and the "password" attribute.
std::string_view GetAccountPassword(const Account& account);
