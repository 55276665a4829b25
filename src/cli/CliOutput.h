#pragma once

#include "vault/SecurityReport.h"
#include "vault/Vault.h"

#include <cstddef>
#include <vector>

#include <wx/string.h>

// What brimel-cli prints, decided from the vault without a terminal: aligned plain text for people,
// or one JSON document with stable keys for scripts. The rows come from the window's own list rules
// (vault/ListModel.h, vault/Search.h).

// A JSON string literal of `text`, quotes included.
wxString JsonString(const wxString& text);

// `text` for one table cell: line breaks and tabs become blanks, other control characters "?".
wxString PlainCell(const wxString& text);

// Rows of cells as columns separated by two blanks, each column as wide as its widest cell; the last
// column is not padded. Every line ends in a line feed.
wxString AlignedTable(const std::vector<std::vector<wxString>>& rows);

// ---- groups

struct GroupCount
{
    wxString m_name;
    long m_count = 0;
    bool m_view = false; // a built-in view ("All", "Favorites", ...)
};

// The group list as the window builds it: the vault's groups by name, then the built-in views in
// the order the window shows them, without "Search Results" and with their trailing blanks trimmed.
std::vector<GroupCount> VaultGroups(const Vault& vault);

wxString FormatGroups(const std::vector<GroupCount>& groups, bool json);

// The group-list row that `text` names: a vault group (exact), else a built-in view (its name with
// trailing blanks trimmed, letter case ignored). False when nothing matches.
bool FindGroupRow(const Vault& vault, const wxString& text, wxString& row);

// ---- entries

// An entry's id: "appaid" for an application, "id" for an entry read from the XML form (which
// carries no "aid"), else "aid".
wxString EntryId(const Account& account);

// "site", "note", "application" or "folder".
wxString EntryType(const Account& account);

// The accounts among `indices` that the site list shows (group placeholders left out).
std::vector<std::size_t> ShownEntries(const Vault& vault, const std::vector<std::size_t>& indices);

// One line (or JSON object) per account: id, type, group, name, user name, URL. Never a password.
wxString FormatEntries(const Vault& vault, const std::vector<std::size_t>& indices, bool json);

enum class FindOutcome
{
    Found,
    NotFound,
    Several
};

// The one shown entry whose id equals `nameOrId`, else whose name equals it, else whose name equals
// it with letter case ignored. Several at the first level that matches give Several.
FindOutcome FindEntry(const Vault& vault, const wxString& nameOrId, std::size_t& index);

// True when showing the entry with `reveal` must be refused: its password belongs to someone who
// shared it with the user.
bool RevealRefused(const Account& account, bool reveal);

// One entry's fields. The password is shown only with `reveal` (as "********" otherwise, null in
// JSON), and so are the notes of a password-protected entry, as the window's notes pane does.
wxString FormatEntry(const Account& account, bool reveal, bool json);

// ---- audit

// The security report: one row per finding (reason, group, name, user name; reused passwords with
// their group number), then how many entries were analysed and how many shared-in ones were not.
// Never a password.
wxString FormatAudit(const Vault& vault, const SecurityReport& report, bool json);

// ---- export

// The report of a written export ("csv" or "encrypted").
wxString FormatExport(const wxString& path, const wxString& format, std::size_t entries, bool json);

// ---- warnings

// The JSON document `json` (one object and a line feed) with a "warnings" list of the texts added.
wxString WithJsonWarnings(const wxString& json, const std::vector<wxString>& warnings);
