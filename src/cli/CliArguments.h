#pragma once

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"

#include <span>
#include <vector>

#include <wx/string.h>

// brimel-cli's command line, read without touching anything, and its help text; both come from the
// options below and the command table (cli/CliCommands.h).

// Reads the arguments after the program name. Options may stand before or after the command; "--"
// ends them. Values follow their option as the next argument or after "=".
CliOptions ParseArguments(const std::vector<wxString>& arguments);

// The options of the tool itself (--file, --email, --json, ...), as its help lists them.
std::span<const CliOption> ToolOptions();

// The command's name on the command line ("" for None).
wxString CommandName(CliCommand command);

// The help text of the tool (None) or of one command.
wxString UsageText(CliCommand command);

// "brimel-cli VERSION".
wxString VersionText();
