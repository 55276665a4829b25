#pragma once

#include "vault/Vault.h"

// A vault of a few dozen entries for the main window tests: six groups, a group that exists only
// through its placeholder, favourites, secure notes, applications, generated passwords, entries
// that never autofill, entries without a date and one shared-in entry.
namespace SampleVault
{
Account Site(const wxString& group, const wxString& name, const wxString& url, const wxString& user,
             const wxString& password, const wxString& lastTouch = "1700000000");
Vault Make();
// The counts of Make().
constexpr std::size_t Accounts = 40;
constexpr std::size_t Groups = 7; // including "Empty" and "(none)"
} // namespace SampleVault
