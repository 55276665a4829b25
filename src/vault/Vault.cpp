/*
 * Manages the lifetime of the decrypted data and answers basic questions about an entry: its kind,
 * its identifier and its credentials. Destruction and both assignments go through Clear, so a new
 * member holding decrypted text must be wiped there. The entry functions only read the account
 * they are given.
 */
#include "vault/Vault.h"

#include "vault/SecretText.h"

#include <wx/intl.h>

namespace
{
void WipeAccount(Account& account)
{
    account.m_attributes.Clear();
    for (FieldGroup& group : account.m_fieldGroups)
    {
        group.m_attributes.Clear();
        for (Attributes& field : group.m_fields)
            field.Clear();
    }
}

// Only the decrypted name and key are wiped here; the id and the encrypted forms go when the list
// is cleared.
void WipeShare(Share& share)
{
    WipeText(share.m_name);
    WipeText(share.m_key);
}
} // namespace

// The copy is finished before anything is cleared, so a failed allocation leaves this vault as it
// was.
Vault& Vault::operator=(const Vault& other)
{
    if (this != &other)
    {
        Vault copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Clear wipes the old values before they are replaced. Without the self-test it would empty the
// source too.
Vault& Vault::operator=(Vault&& other) noexcept
{
    if (this != &other)
    {
        Clear();
        m_attributes = std::move(other.m_attributes);
        m_accounts = std::move(other.m_accounts);
        m_shares = std::move(other.m_shares);
        m_encryptedPrivateKey = std::move(other.m_encryptedPrivateKey);
        m_privateKey = std::move(other.m_privateKey);
        m_securityPrompts = other.m_securityPrompts;
        m_cbcMode = other.m_cbcMode;
        m_unopenedFolders = other.m_unopenedFolders;
    }
    return *this;
}

Vault::~Vault()
{
    Clear();
}

void Vault::Clear()
{
    m_attributes.Clear();
    for (Account& account : m_accounts)
        WipeAccount(account);
    m_accounts.clear();
    for (Share& share : m_shares)
        WipeShare(share);
    m_shares.clear();
    m_encryptedPrivateKey.clear();
    WipeText(m_privateKey);
    m_securityPrompts.fill(false);
    m_cbcMode = false;
    m_unopenedFolders = 0;
}

// Position 2 reads index 1; 0 and 10 give false without touching the array.
bool Vault::SecurityPrompt(std::size_t position) const
{
    return position >= 1 && position <= SecurityPromptCount && m_securityPrompts[position - 1];
}

// The application flag is tested first, so an application stays one whatever its "sn" or "url"
// says.
EntryKind GetEntryKind(const Account& account)
{
    if (account.m_application)
        return EntryKind::Application;
    if (account.m_attributes.Get(KnownAttribute::Sn) == "1")
        return EntryKind::SecureNote;
    if (account.m_attributes.Get(KnownAttribute::Url) == FolderMarkerUrl)
        return EntryKind::FolderMarker;
    return EntryKind::Site;
}

AttributeName EntryIdName(const Account& account)
{
    if (account.m_application)
        return KnownAttribute::Appaid;
    // "id" counts only when "aid" is absent; an entry with both is identified by "aid".
    if (!account.m_attributes.Has(KnownAttribute::Aid) && account.m_attributes.Has(KnownAttribute::Id))
        return KnownAttribute::Id;
    return KnownAttribute::Aid;
}

bool HasEntryId(const Account& account)
{
    return account.m_attributes.Has(EntryIdName(account));
}

wxString NoGroupName()
{
    return _("(none)");
}

namespace
{
// The group's value for `name`, or the value of the first field of `fieldType` when it is empty.
std::string_view FromFirstGroup(const FieldGroup& group, AttributeName name, std::string_view fieldType)
{
    const std::string_view value = group.m_attributes.Get(name);
    if (!value.empty())
        return value;
    for (const Attributes& field : group.m_fields)
    {
        // The first field of the type decides, even when its value is empty; later ones are not
        // tried.
        if (field.Get(KnownAttribute::Type) == fieldType)
            return field.Get(KnownAttribute::Value);
    }
    return std::string_view();
}
} // namespace

// The result is a view, not a copy: use it before the account is changed or wiped.
std::string_view GetAccountUsername(const Account& account)
{
    if (account.m_fieldGroups.empty())
        return account.m_attributes.Get(KnownAttribute::Username);
    return FromFirstGroup(account.m_fieldGroups.front(), KnownAttribute::U, "text");
}

std::string_view GetAccountPassword(const Account& account)
{
    if (account.m_fieldGroups.empty())
        return account.m_attributes.Get(KnownAttribute::Password);
    return FromFirstGroup(account.m_fieldGroups.front(), KnownAttribute::P, "password");
}
