#pragma once

#include "cli/CliExit.h"
#include "cli/CliOptions.h"
#include "vault/Vault.h"

#include <cstddef>
#include <span>

#include <wx/string.h>

// brimel-cli's commands, one table entry each: what the command takes, its help, and the function that
// runs it. The parsing, the help text and the dispatch are read from the table, so a new command is an
// entry and its function (in CliCommands.cpp) and a value of CliCommand.

// How an option stands in a usage line.
enum class Shown
{
    Not,      // not in the usage line (it may still have a row of help)
    Needed,   // "--email ADDRESS"
    Optional, // "[--json]"
    // One of the options next to it with the same mark: "[--file PATH | --online]", or, when one must
    // be given, "(--csv PATH | --encrypted PATH)".
    OneOf,
    OneOfNeeded
};

// An option of the tool or of one command. The texts are marked with wxTRANSLATE and translated where
// they are shown.
struct CliOption
{
    const char* m_name;  // "--length"
    const char* m_value; // what its value is called ("N"); nullptr: it takes none
    Shown m_shown;
    // Its row in the help; nullptr: none (the command's text tells of it). Options next to each other
    // with the very same help share one row.
    const char* m_help;
    // Takes the option into `options`; `value` is null for an option without one and when the value
    // is missing (which is said after the returned reason, if any).
    wxString (*m_apply)(CliOptions& options, const wxString& name, const wxString* value);
    // The reason when it is given to another command; nullptr: "--name belongs to command".
    const char* m_elsewhere = nullptr;
    // For an option of a OneOfNeeded choice: its own row in the tool's list of commands.
    const char* m_summary = nullptr;
};

// How many arguments a command takes after its name.
enum class Arity
{
    None,
    Optional, // at most one
    One       // exactly one, not empty
};

// What an opened vault gives a command: the vault, and the key and iteration count an encrypted
// export is made with.
struct OpenedVault
{
    const Vault& m_vault;
    const wxString& m_keyText;
    long m_iterations;
};

struct CliCommandEntry
{
    CliCommand m_command;
    const char* m_name;
    Arity m_arity = Arity::None;
    const char* m_argument = nullptr; // what the argument is called ("GROUP")
    // The reason when more arguments are given than Optional allows.
    const char* m_tooMany = nullptr;
    std::span<const CliOption> m_options = {};
    bool m_opensVault = true;
    const char* m_summary = nullptr; // its row in the tool's list of commands
    // Its help under the usage line: m_about, the rows of its options' help, m_aboutAfter.
    const char* m_about = nullptr;
    const char* m_aboutAfter = nullptr;
    // The layout its help had when written by hand: how wide the column of its option rows is, and
    // after how many pieces of its options the usage line goes on in a second line.
    std::size_t m_optionColumn = 0;
    std::size_t m_usageBreak = std::size_t(-1);
    // Checks its options once the whole line is read: the reason, or "".
    wxString (*m_check)(const CliOptions& options) = nullptr;
    // Runs it; `opened` is an empty vault for a command that opens none.
    CliExit (*m_run)(const CliOptions& options, const OpenedVault& opened, wxString& output,
                     wxString& errorLine) = nullptr;
};

// The commands in the order the tool's help lists them.
std::span<const CliCommandEntry> CommandTable();

// The entry of `command`, or null (None).
const CliCommandEntry* FindCommandEntry(CliCommand command);

// The entry named `name` on the command line, or null.
const CliCommandEntry* FindCommandEntry(const wxString& name);

// False for a command that needs no vault (generate): it runs without --file, --online or --offline.
bool OpensVault(CliCommand command);

// Runs the command of `options` on an opened vault. `output` gets what goes to standard output,
// `errorLine` the one line for standard error: the failure when the result is not ExitSuccess, else a
// note or nothing (export: "Exported and verified: ..."). `keyText` is the
// vault key the export is encrypted with ("keyhex"), `iterations` the count it was derived with.
CliExit RunCommand(const CliOptions& options, const Vault& vault, const wxString& keyText, long iterations,
                   wxString& output, wxString& errorLine);

// True when something, even a dangling symbolic link, stands at `path`.
bool PathTaken(const wxString& path);

// Option actions that only set a field of CliOptions.
template <bool CliOptions::*Field> wxString SetFlag(CliOptions& options, const wxString&, const wxString*)
{
    options.*Field = true;
    return wxString();
}

template <wxString CliOptions::*Field>
wxString StoreValue(CliOptions& options, const wxString&, const wxString* value)
{
    if (value)
        options.*Field = *value;
    return wxString();
}
