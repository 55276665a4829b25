/*
 * Turns the vault's count of unopened shared folders into one translated line, with the plural
 * form chosen by that count; zero gives an empty list.
 */
#include "session/OpenWarnings.h"

#include <wx/intl.h>

std::vector<wxString> OpenWarnings(const Vault& vault)
{
    std::vector<wxString> warnings;
    const unsigned long folders = static_cast<unsigned long>(vault.m_unopenedFolders);
    if (folders > 0)
        warnings.push_back(wxString::Format(wxPLURAL("%lu shared folder could not be opened",
                                                     "%lu shared folders could not be opened", folders),
                                            folders));
    return warnings;
}
