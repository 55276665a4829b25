#pragma once

#include "platform/SecureBytes.h"
#include "vault/Vault.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <wx/string.h>

// The search of the main window's search box, and of brimel-cli's "search": a case-insensitive
// substring match over the visible fields of an entry. wxBase only.

// UTF-8 text lower-cased character by character (as the toolkit lowers a character), appended to
// `folded`: what the search compares.
void FoldCase(std::string_view utf8, SecureString& folded);

// Folded copies of the searchable fields of every account of one vault, made once, so that each
// keystroke is a plain scan. The copies hold passwords and are wiped when the index is cleared or
// destroyed; whoever changes the vault clears its index.
class SearchIndex
{
  public:
    SearchIndex() = default;
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;
    ~SearchIndex() = default;

    // Folds the accounts of `vault` (replacing what the index held).
    void Build(const Vault& vault);
    // Wipes the folded copies.
    void Clear();
    bool Built() const { return m_built; }

    // The indices of the accounts in vault order in which the lower-cased search text (empty matches
    // everything) occurs in the group, name, url (an application's "appname"), notes or user name, or
    // in the password when passwords are revealed and the account is not shared-in. Builds the index
    // from `vault` first when it is not built.
    std::vector<std::size_t> Find(const Vault& vault, const wxString& searchText, bool revealed);

    // The folded visible fields of account `index`, separated by zero bytes, and its folded password
    // (empty for a shared-in account); what Find scans.
    std::string_view Fields(std::size_t index) const;
    std::string_view Password(std::size_t index) const;

  private:
    SecureString m_text;
    // Per account: where its fields start, then where its password starts; one more for the end.
    std::vector<std::uint32_t> m_starts;
    bool m_built = false;
};

// The indices of the accounts of `vault` that match, in vault order (placeholders included: the list
// leaves them out when it adds rows), through an index made for this one search.
std::vector<std::size_t> SearchAccounts(const Vault& vault, const wxString& searchText, bool revealed);
