#pragma once

#include "vault/Vault.h"

#include <cstddef>
#include <vector>

#include <wx/string.h>

// The search of the main window's search box, and of brimel-cli's "search": a case-insensitive
// substring match over the visible fields of an entry. wxBase only.

// The text lower-cased character by character, as the search compares.
wxString SearchLower(const wxString& text);

// Whether `query` (already lower-cased; empty matches everything) occurs in the account's group,
// name, url (an application's "appname"), notes or user name, or in its password when passwords are
// revealed and the account is not shared-in.
bool AccountMatchesSearch(const Account& account, const wxString& query, bool revealed);

// The indices of the accounts of `vault` that match, in vault order (placeholders included: the list
// leaves them out when it adds rows).
std::vector<std::size_t> SearchAccounts(const Vault& vault, const wxString& searchText, bool revealed);
