#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

class Vault;

// The checks and texts of an export, apart from the export window.

// True when the folder part of `path` names an existing directory (an empty path has none).
bool ExportFolderExists(const wxString& path);

// `path` with ".xml" (encrypted) or ".csv" appended unless it already ends in the lower, upper or
// capitalised form of that extension.
wxString ApplyExportExtension(const wxString& path, bool encrypted);

// The markers of one export attempt; an empty text means that check passed.
struct ExportCheck
{
    wxString m_passwordMessage;
    wxString m_locationMessage;
    wxString m_path; // the output path after the extension rule
};

// Runs every check at once: the password against the open vault's key (derived from `email` with
// the current iteration count), the output folder, the extension rule.
ExportCheck CheckExport(const wxString& password, const wxString& email, const wxString& keyHex,
                        const wxString& path, bool encrypted);

// The encrypted export file's text: "iterations=N;" in front when the count is above 1.
std::string EncryptedExportText(const Vault& vault, const wxString& keyHex, long iterations);

// The locations first offered: the remembered ones, or the two default files in `documents` when
// nothing is remembered and remembering is on; only those whose folder exists.
struct ExportLocations
{
    std::vector<wxString> m_candidates;
    wxString m_selected; // empty when none
};
ExportLocations InitialExportLocations(const std::vector<wxString>& remembered,
                                       const wxString& rememberedSelection, const wxString& rememberLocation,
                                       const wxString& exportType, const wxString& documents);
