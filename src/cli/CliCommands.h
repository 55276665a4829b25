#pragma once

#include "cli/CliArguments.h"
#include "cli/CliExit.h"
#include "vault/Vault.h"

#include <wx/string.h>

// Runs the command of `options` on an opened vault. `output` gets what goes to standard output,
// `errorLine` the one line for standard error: the failure when the result is not ExitSuccess, else a
// note or nothing (export: "Exported and verified: ..."). `keyText` is the
// vault key the export is encrypted with ("keyhex"), `iterations` the count it was derived with.
CliExit RunCommand(const CliOptions& options, const Vault& vault, const wxString& keyText, long iterations,
                   wxString& output, wxString& errorLine);

// generate: options.count new passwords by options.rules, one a line; no vault is needed.
CliExit GeneratePasswords(const CliOptions& options, wxString& output, wxString& errorLine);

// True when something, even a dangling symbolic link, stands at `path`.
bool PathTaken(const wxString& path);
