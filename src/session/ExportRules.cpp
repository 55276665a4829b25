/*
 * Prepares an export: offers output locations, checks the user's input and builds the encrypted
 * file's text. The functions keep no state and write no file. ExportFolderExists is the common
 * test behind both the offered locations and the check of the chosen path.
 */
#include "session/ExportRules.h"

#include "crypto/KeyDerivation.h"
#include "ground/Diagnostics.h"
#include "vault/LocalData.h"
#include "vault/VaultExport.h"

#include <algorithm>

#include <wx/filename.h>
#include <wx/intl.h>

bool ExportFolderExists(const wxString& path)
{
    if (path.empty())
        return false;
    const wxString folder = wxFileName(path).GetPath();
    // A bare file name such as "a.csv" has no folder part and is refused.
    return !folder.empty() && wxFileName::DirExists(folder);
}

wxString ApplyExportExtension(const wxString& path, bool encrypted)
{
    const char* lower = encrypted ? ".xml" : ".csv";
    const char* upper = encrypted ? ".XML" : ".CSV";
    const char* capital = encrypted ? ".Xml" : ".Csv";
    // Only three spellings count, so "a.xMl" becomes "a.xMl.xml"; an encrypted export to "a.csv"
    // becomes "a.csv.xml".
    if (path.EndsWith(lower) || path.EndsWith(upper) || path.EndsWith(capital))
        return path;
    return path + lower;
}

ExportCheck CheckExport(const wxString& password, const wxString& email, const wxString& keyHex,
                        const wxString& path, bool encrypted)
{
    ExportCheck check;
    if (password.empty())
        check.m_passwordMessage = _("Please enter your Korvatin master password");
    else if (DeriveKeyHex(email, password) != keyHex)
        check.m_passwordMessage = _("The password entered is not your Korvatin master password.");
    // Tested whatever the password check found, so both messages can be set in one attempt.
    if (!ExportFolderExists(path))
        check.m_locationMessage = _("Please specify a valid output data file");
    check.m_path = ApplyExportExtension(path, encrypted);
    return check;
}

std::string EncryptedExportText(const Vault& vault, const wxString& keyHex, long iterations)
{
    std::string text = SerialiseVault(vault, keyHex);
    const std::size_t zero = text.find('\0');
    // The text ends before the first zero byte. This comes before the prefix is added, so the
    // prefix is not affected by the cut.
    if (zero != std::string::npos)
        text.resize(zero);
    if (iterations > 1)
        text = IterationsPrefixText(iterations) + text;
    return text;
}

ExportLocations InitialExportLocations(const std::vector<wxString>& remembered,
                                       const wxString& rememberedSelection, const wxString& rememberLocation,
                                       const wxString& exportType, const wxString& documents)
{
    std::vector<wxString> candidates = remembered;
    wxString selected = rememberedSelection;
    if (remembered.empty() && rememberLocation == "1")
    {
        const wxString separator = wxFileName::GetPathSeparator();
        candidates = {documents + separator + "korvatin_backup_kvs.xml",
                      documents + separator + "korvatin_backup_kvs.csv"};
        if (exportType == "enc")
            selected = candidates[0];
        else if (exportType == "csv")
            selected = candidates[1];
        else
        {
            Error(false, wxString::Format("Invalid export type dbexporttype=%s", exportType));
            // An unknown type is reported, but both default files stay on offer; only the
            // selection is dropped.
            selected.clear();
        }
    }
    ExportLocations locations;
    for (const wxString& candidate : candidates)
        if (ExportFolderExists(candidate))
            locations.m_candidates.push_back(candidate);
    // The selection must survive the folder filter too; one whose folder has gone leaves the
    // selected text empty.
    if (std::find(locations.m_candidates.begin(), locations.m_candidates.end(), selected) !=
        locations.m_candidates.end())
        locations.m_selected = selected;
    return locations;
}
