#include "vault/Search.h"

#include "vault/ListModel.h"

#include <wx/wxcrt.h>

wxString SearchLower(const wxString& text)
{
    wxString lower;
    lower.reserve(text.length());
    for (wxUniChar c : text)
        lower += wxTolower(c);
    return lower;
}

bool AccountMatchesSearch(const Account& account, const wxString& query, bool revealed)
{
    if (query.empty())
        return true;
    const AttributeMap& attributes = account.m_attributes;
    auto hit = [&query](const wxString& value) { return SearchLower(value).find(query) != wxString::npos; };
    if (hit(GetAttribute(attributes, AccountKey::Group)) || hit(GetAttribute(attributes, AccountKey::Name)) ||
        hit(AccountUrl(account)) || hit(GetAttribute(attributes, AccountKey::Extra)) ||
        hit(GetAccountUsername(account)))
        return true;
    return revealed && !IsSharedIn(account) && hit(GetAccountPassword(account));
}

std::vector<std::size_t> SearchAccounts(const Vault& vault, const wxString& searchText, bool revealed)
{
    wxString query = SearchLower(searchText);
    std::vector<std::size_t> found;
    for (std::size_t index = 0; index < vault.m_accounts.size(); ++index)
        if (AccountMatchesSearch(vault.m_accounts[index], query, revealed))
            found.push_back(index);
    return found;
}
