/*
 * Turns the words of the command line into a CliOptions value and lays out the help texts, both
 * from the same option and command tables. ParseArguments looks up each option, lets its table
 * entry store the value, and gathers the remaining words; once the line is read it checks the
 * vault source, the address and what the command accepts. Problems are not thrown or printed: the
 * first message found is kept in the result's error field. UsageText builds either the tool's help
 * or one command's, passing the table entries through the piece and row helpers.
 */
#include "cli/CliArguments.h"

#include <wx/intl.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// The options of the tool itself, in the order its help lists them.
const CliOption ToolOptionTable[] = {
    {"--file", "PATH", Shown::OneOf,
     wxTRANSLATE("open a data file: an export, or a copy kept by the browser extension"),
     StoreValue<&CliOptions::file>},
    {"--online", nullptr, Shown::OneOf,
     wxTRANSLATE("log in to the service (second factors are asked on the terminal); the\n"
                 "vault is kept as an offline copy unless Preferences turned that off"),
     SetFlag<&CliOptions::online>},
    {"--offline", nullptr, Shown::OneOf,
     wxTRANSLATE("open the newest offline copy of ADDRESS's vault, kept at a log-in"),
     SetFlag<&CliOptions::offline>},
    {"--email", "ADDRESS", Shown::Needed, wxTRANSLATE("the account's e-mail address"),
     StoreValue<&CliOptions::email>},
    {"--password-stdin", nullptr, Shown::Optional,
     wxTRANSLATE("read the master password (and any second factor) from standard input,\n"
                 "one line each; otherwise they are asked on the terminal without echo"),
     SetFlag<&CliOptions::passwordStdin>},
    {"--json", nullptr, Shown::Optional, wxTRANSLATE("machine-readable output"), SetFlag<&CliOptions::json>},
    {"--strict", nullptr, Shown::Not,
     wxTRANSLATE("fail (exit 4) when part of the vault could not be opened, such as a\n"
                 "shared folder whose key cannot be recovered; without it the rest is\n"
                 "shown and a warning goes to standard error (\"warnings\" in --json)"),
     SetFlag<&CliOptions::strict>},
    {"--help", nullptr, Shown::Not, wxTRANSLATE("this text; COMMAND --help for a command"),
     SetFlag<&CliOptions::help>},
    {"--version", nullptr, Shown::Not, wxTRANSLATE("the version"), SetFlag<&CliOptions::version>},
    {"-h", nullptr, Shown::Not, nullptr, SetFlag<&CliOptions::help>}};

// An option and the command it belongs to (null: the tool's own).
struct FoundOption
{
    // Null when no table has an option of that name.
    const CliOption* m_option = nullptr;
    const CliCommandEntry* m_owner = nullptr;
};

// The tool's own options are searched first, then the commands in table order, and the first match
// wins. An option name therefore has to be unique across the tables: with a name listed under two
// commands, the second command's option would be credited to the first and refused by
// CheckCommand.
FoundOption FindOption(const wxString& name)
{
    for (const CliOption& option : ToolOptionTable)
        if (name == option.m_name)
            return {&option, nullptr};
    for (const CliCommandEntry& entry : CommandTable())
        for (const CliOption& option : entry.m_options)
            if (name == option.m_name)
                return {&option, &entry};
    return {};
}

// The option's name without a value given after "=": an unknown or misused option is named in the
// message, a value never is (it may be a password typed where it does not belong).
wxString OptionName(const wxString& argument)
{
    // Without "=" the whole argument comes back. Only the first "=" counts, so "--file=a=b" gives
    // "--file".
    return argument.BeforeFirst('=');
}

// Checks what the command takes once the whole line is read: its arguments, options given that
// belong to another command (the first one on the line is named), then the command's own check.
wxString CheckCommand(const CliOptions& options, const CliCommandEntry* entry,
                      const std::vector<wxString>& words, const std::vector<FoundOption>& given)
{
    // Also reached when the command word was not given at all.
    if (!entry)
        return _("no command given");
    const wxString name = entry->m_name;
    switch (entry->m_arity)
    {
    case Arity::None:
        if (!words.empty())
            return wxString::Format(_("%s takes no further argument"), name);
        break;
    case Arity::Optional:
        // The entry may bring its own message for too many arguments; the general one is the
        // fallback.
        if (words.size() > 1)
            return entry->m_tooMany ? wxGetTranslation(entry->m_tooMany)
                                    : wxString::Format(_("%s takes at most one argument"), name);
        break;
    case Arity::One:
        if (words.size() != 1)
            return wxString::Format(_("%s takes exactly one argument"), name);
        // An empty word still counts as one argument, so the count above does not catch it.
        if (words.front().empty())
            return wxString::Format(_("%s needs a non-empty argument"), name);
        break;
    }
    // The list holds only options of commands, never the tool's own, so comparing the owner's
    // address with this command's entry is enough.
    for (const FoundOption& found : given)
        if (found.m_owner != entry)
            return found.m_option->m_elsewhere
                       ? wxGetTranslation(found.m_option->m_elsewhere)
                       : wxString::Format(_("%s belongs to %s"), found.m_option->m_name,
                                          found.m_owner->m_name);
    // An empty message means that nothing is wrong.
    return entry->m_check ? entry->m_check(options) : wxString();
}

// ---- the help text, laid out from the tables

// A label too long for its column is followed by this many blanks; the lists of the tool's help are
// as wide as their longest label and this gap.
constexpr std::size_t Gap = 3;
// Where a usage line that goes on in a second line continues.
constexpr std::size_t UsageIndent = 9;

using HelpRows = std::vector<std::pair<wxString, wxString>>;

wxString OptionLabel(const CliOption& option)
{
    return option.m_value ? wxString(option.m_name) + " " + option.m_value : wxString(option.m_name);
}

// The option's pieces of a usage line, "[--json]", "--email ADDRESS", a choice as one piece.
std::vector<wxString> UsagePieces(std::span<const CliOption> options)
{
    std::vector<wxString> pieces;
    for (std::size_t i = 0; i < options.size(); ++i)
    {
        const Shown shown = options[i].m_shown;
        switch (shown)
        {
        case Shown::Not:
            break;
        case Shown::Needed:
            pieces.push_back(OptionLabel(options[i]));
            break;
        case Shown::Optional:
            pieces.push_back("[" + OptionLabel(options[i]) + "]");
            break;
        case Shown::OneOf:
        case Shown::OneOfNeeded:
        {
            wxString choice = OptionLabel(options[i]);
            // Takes in the neighbours of the same kind and moves the outer index past them.
            // Alternatives must therefore stand next to each other in the table: the tool's first
            // three options become "[--file PATH | --online | --offline]", and an option placed
            // between them would split the choice in two.
            while (i + 1 < options.size() && options[i + 1].m_shown == shown)
                choice += " | " + OptionLabel(options[++i]);
            pieces.push_back(shown == Shown::OneOf ? "[" + choice + "]" : "(" + choice + ")");
            break;
        }
        }
    }
    return pieces;
}

wxString JoinPieces(const std::vector<wxString>& pieces)
{
    wxString line;
    for (const wxString& piece : pieces)
        line += (line.empty() ? "" : " ") + piece;
    return line;
}

// " GROUP", " [GROUP]" or "".
wxString ArgumentPiece(const CliCommandEntry& entry)
{
    switch (entry.m_arity)
    {
    case Arity::None:
        break;
    case Arity::Optional:
        return wxString(" [") + entry.m_argument + "]";
    case Arity::One:
        return wxString(" ") + entry.m_argument;
    }
    return wxString();
}

// The rows of the options' help; options next to each other with the same help share a row.
HelpRows OptionRows(std::span<const CliOption> options)
{
    HelpRows rows;
    const char* previous = nullptr;
    for (const CliOption& option : options)
    {
        // An option without help text, such as "-h", is accepted on the command line but stays out
        // of the list. It leaves the previous help as it was, so it does not keep its neighbours
        // from sharing a row.
        if (!option.m_help)
            continue;
        // The untranslated texts are compared, so sharing a row does not depend on the language.
        if (previous && std::strcmp(previous, option.m_help) == 0)
            rows.back().first += ", " + OptionLabel(option);
        else
            rows.emplace_back(OptionLabel(option), wxGetTranslation(option.m_help));
        previous = option.m_help;
    }
    return rows;
}

std::size_t WidestLabel(const HelpRows& rows)
{
    std::size_t widest = 0;
    for (const auto& row : rows)
        widest = std::max(widest, row.first.length());
    // For the tool's options the longest label is "--password-stdin" with 16 characters, which
    // gives a column of 19. Without rows the result is just the gap.
    return widest + Gap;
}

// "  LABEL   help", the help's further lines indented to its column.
wxString FormatRows(const HelpRows& rows, std::size_t column)
{
    wxString text;
    for (const auto& [label, help] : rows)
    {
        // With a column of 19, "--json" gets 13 blanks, so its help starts 21 characters into the
        // line. A label as long as the column or longer gets the fixed gap, and its help starts
        // further right.
        text += "  " + label + wxString(' ', label.length() < column ? column - label.length() : Gap);
        wxString rest = help;
        text += rest.BeforeFirst('\n');
        // Each turn drops one line from the front and writes the next, until no line break is
        // left. The indent counts the two leading blanks as well as the column.
        while (rest.Contains("\n"))
        {
            rest = rest.AfterFirst('\n');
            text += "\n" + wxString(' ', 2 + column) + rest.BeforeFirst('\n');
        }
        text += "\n";
    }
    return text;
}

// A command's row in the tool's list: its name, its argument and its options in short. A command with
// a choice that must be made has a row for each alternative; otherwise its one optional option is
// shown, or the first of several and "...".
void AddCommandRows(const CliCommandEntry& entry, HelpRows& rows)
{
    const wxString head = entry.m_name + ArgumentPiece(entry);
    bool choice = false;
    for (const CliOption& option : entry.m_options)
        if (option.m_shown == Shown::OneOfNeeded)
        {
            // Each alternative is described by its own summary, not by the command's.
            rows.emplace_back(head + " " + OptionLabel(option), wxGetTranslation(option.m_summary));
            choice = true;
        }
    if (choice)
        return;
    // A choice counts as one piece here, so the dots appear only when something follows it.
    const std::vector<wxString> pieces = UsagePieces(entry.m_options);
    wxString label = head;
    if (!pieces.empty())
        label += " " + pieces.front() + (pieces.size() > 1 ? " ..." : "");
    rows.emplace_back(label, wxGetTranslation(entry.m_summary));
}

wxString UsageLine(const wxString& synopsis)
{
    return wxString::Format(_("Usage: %s"), synopsis) + "\n";
}

wxString ToolUsage()
{
    HelpRows commands;
    for (const CliCommandEntry& entry : CommandTable())
        AddCommandRows(entry, commands);
    const HelpRows options = OptionRows(ToolOptionTable);
    // The two lists are measured separately, so their help columns need not line up.
    return UsageLine("brimel-cli " + JoinPieces(UsagePieces(ToolOptionTable)) + " COMMAND") + "\n" +
           _("Opens a Korvatin vault from a data file or from the service and works on it.\n") + "\n" +
           _("Commands:\n") + FormatRows(commands, WidestLabel(commands)) + "\n" + _("Options:\n") +
           FormatRows(options, WidestLabel(options)) + "\n" +
           _("Exit codes: 0 success, 1 other failure, 2 bad usage, 3 wrong credentials, 4 decryption\n"
             "failure, 5 network failure, 6 no such group or entry, 7 refused.\n");
}

wxString CommandUsage(const CliCommandEntry& entry)
{
    wxString synopsis = "brimel-cli";
    // The tool's options stand before the command's name, and only for commands that open a vault,
    // since ParseArguments refuses the source and address options for the others.
    if (entry.m_opensVault)
        synopsis += " " + JoinPieces(UsagePieces(ToolOptionTable));
    synopsis += wxString(" ") + entry.m_name + ArgumentPiece(entry);
    const std::vector<wxString> pieces = UsagePieces(entry.m_options);
    // The entry gives the index of the piece that starts the second line; there the line break and
    // indent replace the blank. An index past the last piece leaves the usage on one line.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        synopsis += (i == entry.m_usageBreak ? "\n" + wxString(' ', UsageIndent) : wxString(" ")) + pieces[i];
    // The option column comes from the entry instead of being measured, so longer labels fall back
    // on the gap in FormatRows.
    wxString text = UsageLine(synopsis) + "\n" + wxGetTranslation(entry.m_about) +
                    FormatRows(OptionRows(entry.m_options), entry.m_optionColumn);
    if (entry.m_aboutAfter)
        text += wxGetTranslation(entry.m_aboutAfter);
    return text;
}
} // namespace

std::span<const CliOption> ToolOptions()
{
    // The span points into a static table and stays valid for the whole run.
    return ToolOptionTable;
}

wxString CommandName(CliCommand command)
{
    const CliCommandEntry* entry = FindCommandEntry(command);
    // A value without a table entry gives an empty name.
    return entry ? wxString(entry->m_name) : wxString();
}

CliOptions ParseArguments(const std::vector<wxString>& arguments)
{
    CliOptions options;
    std::vector<wxString> words;
    std::vector<FoundOption> given; // the options of commands, in the order given
    bool optionsEnded = false;
    // Keeps the first message only. An empty message changes nothing, so results of checks can be
    // passed in without testing them first.
    auto fail = [&options](const wxString& message)
    {
        if (options.error.empty())
            options.error = message;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const wxString& argument = arguments[i];
        // A single "-" counts as a word, not as an option, and so does everything after "--".
        if (optionsEnded || !argument.StartsWith("-") || argument == "-")
        {
            // The first word is the command. After an unknown one the command is still unset, so
            // the next word is tried as well, but the first error stays.
            if (options.command == CliCommand::None && words.empty())
            {
                if (const CliCommandEntry* entry = FindCommandEntry(argument))
                    options.command = entry->m_command;
                else
                    fail(wxString::Format(_("unknown command \"%s\""), argument));
            }
            else
                words.push_back(argument);
            continue;
        }
        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        const wxString name = OptionName(argument);
        // The name is shorter than the argument exactly when there is a "=". For "--file=" this is
        // true and the value is empty, which differs from no value at all.
        const bool inlineValue = name.length() < argument.length();
        const FoundOption found = FindOption(name);
        if (found.m_option)
        {
            // The value of an option that takes one: after "=" or the next argument.
            wxString text;
            const wxString* value = nullptr;
            // Without "=" the next argument is taken as the value whatever it looks like, and the
            // index moves past it: "--file --online" stores "--online" as the path. At the end of
            // the line the pointer stays null.
            if (!found.m_option->m_value)
            {
                if (inlineValue)
                    fail(wxString::Format(_("%s takes no value"), name));
            }
            else if (inlineValue)
                value = &(text = argument.Mid(name.length() + 1));
            else if (i + 1 < arguments.size())
                value = &(text = arguments[++i]);
            // The table's function is called even without a value and must cope with null. Its own
            // message goes first; the general one below counts only if it gave none.
            fail(found.m_option->m_apply(options, name, value));
            if (found.m_option->m_value && !value)
                fail(wxString::Format(_("%s needs a value"), name));
            // Kept for CheckCommand, because the command may come later on the line than its
            // options.
            if (found.m_owner)
                given.push_back(found);
        }
        else if (name == "--password" || name == "-p")
            fail(_("the master password is never taken on the command line: it is asked on the terminal, "
                   "or read from standard input with --password-stdin"));
        else
            fail(wxString::Format(_("unknown option %s"), name));
    }

    // Help and version win over any mistake on the line, before or after them. A command already
    // recognised stays set, so its own help can be shown.
    if (options.help || options.version)
    {
        options.error.clear();
        return options;
    }
    if (!options.error.empty())
        return options;
    const CliCommandEntry* entry = FindCommandEntry(options.command);
    // Without an entry the line is checked as if a vault were needed, so a missing source or
    // address is reported before the missing command.
    if (entry && !entry->m_opensVault)
    {
        if (options.online || options.offline || !options.file.empty() || !options.email.empty())
            fail(wxString::Format(
                _("%s opens no vault: --file, --online, --offline and --email do not belong to it"),
                entry->m_name));
    }
    else if (int(options.online) + int(options.offline) + int(!options.file.empty()) > 1)
        fail(_("give only one of --file PATH, --online and --offline"));
    else if (!options.online && !options.offline && options.file.empty())
        fail(_("give --file PATH, --online or --offline"));
    if ((!entry || entry->m_opensVault) && options.email.empty())
        fail(_("--email ADDRESS is required"));
    // Runs last, so its message is kept only when the source and the address were in order.
    fail(CheckCommand(options, entry, words, given));
    // CheckCommand has let through one word at most, so the first is the whole argument. After an
    // error the argument stays empty.
    if (options.error.empty() && !words.empty())
        options.argument = words.front();
    return options;
}

wxString UsageText(CliCommand command)
{
    const CliCommandEntry* entry = FindCommandEntry(command);
    // Without an entry for the command, the general help is shown.
    return entry ? CommandUsage(*entry) : ToolUsage();
}

wxString VersionText()
{
    return wxString("brimel-cli ") + BRIMEL_VERSION;
}
