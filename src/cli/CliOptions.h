#pragma once

#include "crypto/PasswordGenerator.h"

#include <wx/string.h>

// What brimel-cli's command line asked for: what to open, how to print, which command. The master
// password never comes from here.

// The commands, in no particular order: cli/CliCommands.cpp holds what each one takes and runs.
enum class CliCommand
{
    None,
    Groups,
    List,
    Search,
    Show,
    Export,
    Generate,
    Audit
};

enum class ExportForm
{
    None,
    Csv,
    Encrypted
};

struct CliOptions
{
    bool help = false;    // --help: the tool's text, or the command's when one is named
    bool version = false; // --version
    bool online = false;  // --online
    bool offline = false; // --offline: the newest offline copy of --email
    wxString file;        // --file PATH
    wxString email;       // --email ADDRESS, as typed
    bool passwordStdin = false;
    bool json = false;
    bool strict = false; // --strict: an open that could not show everything fails
    CliCommand command = CliCommand::None;
    wxString argument; // the group of "list", the text of "search", the name or id of "show"
    bool reveal = false;
    ExportForm exportForm = ExportForm::None;
    wxString exportPath;
    bool force = false;
    // generate: what the passwords are made of, and how many (1 to MaxCount).
    static constexpr long MaxCount = 1000;
    PasswordRules rules;
    long count = 1;
    wxString error; // not empty: bad usage, the one-line reason
};
