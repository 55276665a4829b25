#pragma once

#include "vault/Vault.h"

#include <cstddef>
#include <ctime>
#include <functional>
#include <vector>

#include <wx/string.h>

// The security report: the entries of a vault whose passwords deserve attention, each with its reason.

enum class Weakness
{
    Weak,      // zxcvbn scores the password 0 or 1
    Reused,    // the same password stands in two or more entries
    Empty,     // a site with a user name and no password
    PlainHttp, // a site with a password whose address is plain "http://"
    Old,       // the entry was last changed more than a year ago
};

// The reason as the report shows it ("Weak password", ...), and as a stable key for scripts ("weak",
// "reused", "empty", "http", "old").
wxString WeaknessText(Weakness reason);
const char* WeaknessKey(Weakness reason);

struct ReportRow
{
    std::size_t m_account = 0; // index into the vault's accounts
    Weakness m_reason = Weakness::Weak;
    int m_reuseGroup = -1; // for Reused: entries with the same number share one password
};

struct SecurityReport
{
    std::vector<ReportRow> m_rows; // by reason, then in the vault's order
    std::size_t m_analysed = 0;    // sites and applications whose passwords were looked at
    std::size_t m_hidden = 0;      // entries shared in with a hidden password: counted, never looked at
    int m_reuseGroups = 0;
    bool m_complete = true; // false when the analysis was stopped before its end
};

// Older than this (seconds before `now`) counts as Old.
constexpr std::time_t OldPasswordSeconds = 365 * 24 * 3600;

// Looks at every site and application of `vault`. Passwords are compared by an HMAC under a key drawn
// for this report alone, never by their text, and never leave the analysis. `progress` is told how
// many entries are done (of how many) now and then, and stops the analysis when it returns false.
// Safe to run on a worker thread over a vault nobody changes meanwhile.
SecurityReport AnalyseVault(const Vault& vault, std::time_t now,
                            const std::function<bool(std::size_t done, std::size_t total)>& progress = {});
