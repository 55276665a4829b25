#pragma once

#include "vault/Vault.h"

#include <cstddef>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include <wx/string.h>

// What the main window's three lists show, decided without a window: group rows and their counts,
// the accounts a group selection shows, cell texts and the sort state (the columns and their
// comparisons are in session/ListColumns.h).
// Only wxBase is used here, so the rules are tested headless.

// The record behind one row of the group list.
struct GroupRowData
{
    wxString m_name;
    long m_count = 0;
    bool m_special = false; // a built-in view
    long m_order = 0;       // the row index at which the row was appended
    wxString m_image{};     // the image's name, empty for the default image
};

// The record behind one row of the site list. The site list is refilled from the main window's vault
// copy whenever that copy changes, so a row refers to its account instead of copying it.
struct SiteRowData
{
    long long m_modified = 0; // seconds since 1970-01-01 UTC from "last_touch", 0 when unknown
    const Account* m_account = nullptr;
};

// The record behind one row of the detail list.
struct DetailRowData
{
    Account m_account;
    wxString m_name;
    wxString m_value;
};

// The built-in views of the group list, translated; two of them end in a blank.
namespace Groupview
{
wxString All();
wxString Favorites();
wxString Applications();
wxString SecureNotes();
wxString GeneratedPasswords();
wxString AlwaysAutologin();
wxString NeverAutofill();
wxString SearchResults();
} // namespace Groupview

// "1" is the only true flag value.
bool IsFlagSet(const Account& account, AttributeName key);

// An account shared to the user by someone else: "sharedfromaid" neither "0" nor empty.
bool IsSharedIn(const Account& account);

// An entry whose "pwprotect" is present and not "0": its password and notes are shown only after the
// master password is given again.
bool IsProtected(const Account& account);

// A record that only makes its group exist (url "http://group").
bool IsGroupPlaceholder(const Account& account);

// One row of the group list as it is appended: name, count, image key and whether it is built in.
struct GroupLine
{
    wxString m_name;
    long m_count = 0;
    wxString m_image; // empty: the default image
    bool m_special = false;
};

// The group rows of a vault in appending order: the vault's groups by name, then the built-in
// views from "Search Results" up to "All" ("Applications " only when the vault has applications).
std::vector<GroupLine> GroupLines(const Vault& vault);

// The number of distinct group names of the vault.
std::size_t CountGroupNames(const Vault& vault);

// The vault's entries as a person counts them: every account but the group placeholders.
std::size_t CountEntries(const Vault& vault);

// "%d groups / %d items".
wxString CountsText(std::size_t groups, std::size_t items);

// The indices of the vault's accounts that the selected group rows show, each once, in vault order.
// Placeholders are included; the site list leaves them out.
std::vector<std::size_t> AccountsForGroups(const Vault& vault, const std::vector<wxString>& names);

// Seconds parsed from "last_touch", 0 when missing or not a decimal number.
long long ModifiedSeconds(std::string_view lastTouch);

// The local date and time of `seconds` ("%x %X"), or the translated "Never" for 0.
wxString ModifiedText(long long seconds);

// "appname" for an application, else "url" (a secure note gives "http://sn").
std::string_view AccountUrl(const Account& account);

// The URL cell: as AccountUrl, but empty for a secure note.
wxString UrlCellText(const Account& account);

// The password cell: "********" for a non-empty password unless revealed; always "********" for a
// shared-in account.
wxString PasswordCellText(const Account& account, bool revealed);

// The site row of an account, which must outlive the row.
SiteRowData MakeSiteRow(const Account& account);

// The detail rows of an account as (name, value), by name: "Autofill", then "Favorite".
std::vector<std::pair<wxString, wxString>> AccountDetails(const Account& account);

// Case-insensitive, character by character after lower-casing; a prefix sorts first.
int CompareText(const wxString& a, const wxString& b);

// Dense ranks of the vault's accounts by name as CompareText orders them: equal names share a rank.
std::vector<std::size_t> NameRanks(const Vault& vault);

// Orders rows exactly as sorting them by the Name column does, comparing the accounts' ranks from NameRanks
// of `vault` instead of texts. False (rows unchanged) when a row's account is not one of the vault's.
bool SortSiteRowsByRank(std::vector<SiteRowData>& rows, const Vault& vault,
                        const std::vector<std::size_t>& ranks, int direction);

// The sort state of one list: a direction per column, +1 ascending or -1 descending; every column
// other than the current sort column is -1.
class SortState
{
  public:
    // Every column -1, then `defaultColumn` +1.
    void Reset(int columns, int defaultColumn);
    int Direction(int column) const;
    // A header click: every other column -1, the clicked one negated; returns its new direction.
    int Click(int column);
    int Columns() const { return static_cast<int>(m_directions.size()); }
    int DefaultColumn() const { return m_defaultColumn; }

  private:
    std::map<int, int> m_directions;
    int m_defaultColumn = 0;
};
