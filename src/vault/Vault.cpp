#include "vault/Vault.h"

#include "vault/SecretText.h"

#include <wx/intl.h>

namespace
{
void WipeAttributes(AttributeMap& attributes)
{
    for (auto& [name, value] : attributes)
        WipeText(value);
    attributes.clear();
}

void WipeAccount(Account& account)
{
    WipeAttributes(account.m_attributes);
    for (FieldGroup& group : account.m_fieldGroups)
    {
        WipeAttributes(group.m_attributes);
        for (AttributeMap& field : group.m_fields)
            WipeAttributes(field);
    }
}

void WipeShare(Share& share)
{
    WipeText(share.m_name);
    WipeText(share.m_key);
}
} // namespace

const wxString FolderMarkerUrl = "http://group";

const wxString& GetAttribute(const AttributeMap& attributes, const wxString& name)
{
    static const wxString empty;
    auto found = attributes.find(name);
    return found == attributes.end() ? empty : found->second;
}

bool HasAttribute(const AttributeMap& attributes, const wxString& name)
{
    return attributes.find(name) != attributes.end();
}

Vault& Vault::operator=(const Vault& other)
{
    if (this != &other)
    {
        Vault copy(other);
        *this = std::move(copy);
    }
    return *this;
}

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
    m_attributes.clear();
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

bool Vault::SecurityPrompt(std::size_t position) const
{
    return position >= 1 && position <= SecurityPromptCount && m_securityPrompts[position - 1];
}

EntryKind GetEntryKind(const Account& account)
{
    if (account.m_application)
        return EntryKind::Application;
    if (GetAttribute(account.m_attributes, "sn") == "1")
        return EntryKind::SecureNote;
    if (GetAttribute(account.m_attributes, "url") == FolderMarkerUrl)
        return EntryKind::FolderMarker;
    return EntryKind::Site;
}

const wxString& EntryIdName(const Account& account)
{
    static const wxString appaid("appaid");
    static const wxString aid("aid");
    static const wxString id("id");
    if (account.m_application)
        return appaid;
    if (!HasAttribute(account.m_attributes, aid) && HasAttribute(account.m_attributes, id))
        return id;
    return aid;
}

bool HasEntryId(const Account& account)
{
    return HasAttribute(account.m_attributes, EntryIdName(account));
}

wxString NoGroupName()
{
    return _("(none)");
}

namespace
{
// The group's value for `name`, or the value of the first field of `fieldType` when it is empty.
wxString FromFirstGroup(const FieldGroup& group, const wxString& name, const wxString& fieldType)
{
    const wxString& value = GetAttribute(group.m_attributes, name);
    if (!value.empty())
        return value;
    for (const AttributeMap& field : group.m_fields)
    {
        if (GetAttribute(field, "type") == fieldType)
            return GetAttribute(field, "value");
    }
    return wxString();
}
} // namespace

wxString GetAccountUsername(const Account& account)
{
    if (account.m_fieldGroups.empty())
        return GetAttribute(account.m_attributes, "username");
    return FromFirstGroup(account.m_fieldGroups.front(), "u", "text");
}

wxString GetAccountPassword(const Account& account)
{
    if (account.m_fieldGroups.empty())
        return GetAttribute(account.m_attributes, "password");
    return FromFirstGroup(account.m_fieldGroups.front(), "p", "password");
}
