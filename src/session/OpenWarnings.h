#pragma once

#include "vault/Vault.h"

#include <vector>

#include <wx/string.h>

// What an open that succeeded could not show: the window, the status bar and brimel-cli say it
// the same way, one line each ("2 shared folders could not be opened").
std::vector<wxString> OpenWarnings(const Vault& vault);
