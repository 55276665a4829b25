/*
 * Turns the command line into a CliOptions value, finds the first thing wrong with it, and holds
 * the help and version texts. ParseArguments walks the arguments once, looks option names up in
 * small tables whose member pointers tell which field to set, and collects the words after the
 * command separately. Checks that need the whole line, such as the choice of vault source and the
 * rules in CheckCommand, run after that walk. The outcome is reported in the error field, where
 * the first message stays; a request for help or the version clears it.
 */
#include "cli/CliArguments.h"

#include <wx/intl.h>

#include <algorithm>
#include <optional>

namespace
{
struct CommandInfo
{
    CliCommand command;
    const char* name;
};

// Read in both directions: FindCommand goes from word to command, CommandName from command to
// word. None has no row, so no word on the command line can select it.
const CommandInfo Commands[] = {{CliCommand::Groups, "groups"}, {CliCommand::List, "list"},
                                {CliCommand::Search, "search"}, {CliCommand::Show, "show"},
                                {CliCommand::Export, "export"}, {CliCommand::Generate, "generate"},
                                {CliCommand::Audit, "audit"}};

// The comparison is exact and respects letter case: "list" is found, "List" and "lis" are not.
std::optional<CliCommand> FindCommand(const wxString& word)
{
    for (const CommandInfo& info : Commands)
        if (word == info.name)
            return info.command;
    return std::nullopt;
}

// The options that take no value, and those that take one, with the field each sets.
template <typename Field> struct OptionInfo
{
    const char* name;
    // A pointer to member rather than a pointer to data, so one constant table serves every
    // CliOptions object; it is applied with options.*field.
    Field CliOptions::*field;
};

// Options that only switch a field on. Two names may share a field, as --help and -h do. A new
// flag of this kind needs just a row here and its field in CliOptions.
const OptionInfo<bool> Flags[] = {
    {"--help", &CliOptions::help},       {"-h", &CliOptions::help},
    {"--version", &CliOptions::version}, {"--online", &CliOptions::online},
    {"--offline", &CliOptions::offline}, {"--password-stdin", &CliOptions::passwordStdin},
    {"--json", &CliOptions::json},       {"--strict", &CliOptions::strict},
    {"--reveal", &CliOptions::reveal},   {"--force", &CliOptions::force}};

const OptionInfo<wxString> Values[] = {{"--file", &CliOptions::file}, {"--email", &CliOptions::email}};

// The field of the option named `name` in `table`, or null.
template <typename Field, std::size_t Count>
Field CliOptions::*FindOption(const OptionInfo<Field> (&table)[Count], const wxString& name)
{
    for (const OptionInfo<Field>& info : table)
        if (name == info.name)
            return info.field;
    // A null member pointer tests as false, which lets ParseArguments try one table after another
    // in its if chain.
    return nullptr;
}

// generate's options that leave out a class of characters.
bool PasswordRules::*FindExclusion(const wxString& name)
{
    // These fields say which characters are let in, so the options work in reverse: ParseArguments
    // stores false in the field found here.
    static const std::pair<const char*, bool PasswordRules::*> exclusions[] = {
        {"--no-upper", &PasswordRules::upper},
        {"--no-lower", &PasswordRules::lower},
        {"--no-digits", &PasswordRules::digits},
        {"--no-symbols", &PasswordRules::symbols}};
    for (const auto& [option, field] : exclusions)
        if (name == option)
            return field;
    return nullptr;
}

// The option's name without a value given after "=": an unknown or misused option is named in the
// message, a value never is (it may be a password typed where it does not belong).
wxString OptionName(const wxString& argument)
{
    // Without "=" the whole argument comes back. "--file=/a=b" gives "--file", cut at the first
    // "=", so the value may itself contain "=".
    return argument.BeforeFirst('=');
}

// Checks what the command takes once the whole line is read.
wxString CheckCommand(const CliOptions& options, const std::vector<wxString>& words)
{
    // Returns the first problem found, or an empty string when the command line is acceptable, so
    // the order of the checks decides which message the user sees.
    const wxString name = CommandName(options.command);
    switch (options.command)
    {
    case CliCommand::None:
        return _("no command given");
    case CliCommand::Groups:
    case CliCommand::Export:
    case CliCommand::Generate:
    case CliCommand::Audit:
        if (!words.empty())
            return wxString::Format(_("%s takes no further argument"), name);
        break;
    case CliCommand::List:
        // No word at all is fine for list: the argument then stays empty and the whole vault is
        // listed.
        if (words.size() > 1)
            return _("list takes at most one group");
        break;
    case CliCommand::Search:
    case CliCommand::Show:
        if (words.size() != 1)
            return wxString::Format(_("%s takes exactly one argument"), name);
        // front() needs the size check above it. An empty argument can still arrive from the shell
        // as "" and is refused here.
        if (words.front().empty())
            return wxString::Format(_("%s needs a non-empty argument"), name);
        break;
    }
    // Tests that an option was given, not its value, so "list --count 1" is refused although 1 is
    // the default count.
    if (options.generatorOptions && options.command != CliCommand::Generate)
        return _(
            "--length, --count, --no-upper, --no-lower, --no-digits, --no-symbols and --avoid-lookalikes "
            "belong to generate");
    if (options.command == CliCommand::Generate)
    {
        // The range is checked here rather than while parsing. ParseArguments clamps the number,
        // but to one step beyond the upper limit or to -1, so a bad length is still recognised.
        if (options.rules.length < PasswordRules::MinLength ||
            options.rules.length > PasswordRules::MaxLength)
            return wxString::Format(_("--length must be from %d to %d"), PasswordRules::MinLength,
                                    PasswordRules::MaxLength);
        // Four exclusions together, --no-upper, --no-lower, --no-digits and --no-symbols, clear
        // all the character kinds that have such an option.
        if (!RulesUsable(options.rules))
            return _("at least one kind of character must be left in");
        if (options.count < 1 || options.count > CliOptions::MaxCount)
            return wxString::Format(_("--count must be from 1 to %ld"), CliOptions::MaxCount);
    }
    if (options.reveal && options.command != CliCommand::Show)
        return _("--reveal belongs to show");
    if (options.force && options.command != CliCommand::Export)
        return _("--force belongs to export");
    if (options.exportForm != ExportForm::None && options.command != CliCommand::Export)
        return _("--csv and --encrypted belong to export");
    // From here on an export has its form; the next check refuses an empty path, as left by
    // "--csv=".
    if (options.command == CliCommand::Export && options.exportForm == ExportForm::None)
        return _("export needs --csv PATH or --encrypted PATH");
    if (options.command == CliCommand::Export && options.exportPath.empty())
        return _("export needs a non-empty PATH");
    return wxString();
}
} // namespace

// CheckCommand puts this name in its messages, so the user reads the same word that was typed.
wxString CommandName(CliCommand command)
{
    for (const CommandInfo& info : Commands)
        if (info.command == command)
            return info.name;
    return wxString();
}

CliOptions ParseArguments(const std::vector<wxString>& arguments)
{
    CliOptions options;
    // Fills only once a command is known, because until then each plain word is tried as the
    // command itself.
    std::vector<wxString> words;
    bool optionsEnded = false;
    // The first message wins, since later ones are often consequences of it. Passing an empty
    // message changes nothing, which the call with CheckCommand's result relies on.
    auto fail = [&options](const wxString& message)
    {
        if (options.error.empty())
            options.error = message;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const wxString& argument = arguments[i];
        // A lone "-" counts as a plain word, and after "--" so does everything else: "search --
        // -x" searches for "-x".
        if (optionsEnded || !argument.StartsWith("-") || argument == "-")
        {
            if (options.command == CliCommand::None && words.empty())
            {
                // After an unknown word the command is still None, so the next plain word is tried
                // too. That cannot hide the mistake, because the error is already recorded.
                std::optional<CliCommand> command = FindCommand(argument);
                if (!command)
                    fail(wxString::Format(_("unknown command \"%s\""), argument));
                else
                    options.command = *command;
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
        // The name is shorter than the argument exactly when an "=" was found, even if nothing
        // follows it: "--file=" has an inline value that is empty.
        const bool inlineValue = name.length() < argument.length();
        // The value of an option that takes one: after "=" or the next argument.
        auto value = [&](wxString& target)
        {
            // Skips the name and the "=" after it. In the next-argument form, ++i moves the loop's
            // own index, so the value is not read again as an option or word. That argument is
            // taken as it stands, even when it begins with "-": "--file --json" sets the path to
            // "--json".
            if (inlineValue)
                target = argument.Mid(name.length() + 1);
            else if (i + 1 < arguments.size())
                target = arguments[++i];
            else
                fail(wxString::Format(_("%s needs a value"), name));
        };
        auto flag = [&](bool& target)
        {
            if (inlineValue)
                fail(wxString::Format(_("%s takes no value"), name));
            // Set even after a complaint about a value; the recorded error already makes the
            // command line fail, unless help or the version was asked for.
            target = true;
        };

        if (bool CliOptions::*flagField = FindOption(Flags, name))
            flag(options.*flagField);
        else if (wxString CliOptions::*valueField = FindOption(Values, name))
            value(options.*valueField);
        else if (name == "--csv" || name == "--encrypted")
        {
            // Repeating the same form is refused as well. The path is still consumed afterwards,
            // so it does not turn up as a stray word.
            if (options.exportForm != ExportForm::None)
                fail(_("give only one of --csv and --encrypted"));
            options.exportForm = name == "--csv" ? ExportForm::Csv : ExportForm::Encrypted;
            value(options.exportPath);
        }
        else if (bool PasswordRules::*exclusion = FindExclusion(name))
        {
            options.generatorOptions = true;
            // flag() can only set a field to true, while an exclusion must store false. It
            // therefore gets this throwaway variable and is called for its check against "=value".
            bool chosen = true;
            flag(chosen);
            options.rules.*exclusion = false;
        }
        else if (name == "--avoid-lookalikes")
        {
            options.generatorOptions = true;
            flag(options.rules.avoidLookalikes);
        }
        else if (name == "--length" || name == "--count")
        {
            options.generatorOptions = true;
            wxString text;
            // When the value is missing, text stays empty and the conversion below fails too, but
            // the message "needs a value" came first and is kept.
            value(text);
            long number = 0;
            // The length is clamped before it is narrowed to int. With a 64-bit long, 4294967316
            // would otherwise turn into 20 and pass as valid; clamped, it becomes MaxLength + 1
            // and CheckCommand refuses it. Likewise -500 becomes -1. The count is a long already
            // and needs no clamping.
            if (!text.ToLong(&number))
                fail(wxString::Format(_("%s needs a whole number"), name));
            else if (name == "--length")
                options.rules.length =
                    static_cast<int>(std::clamp<long>(number, -1, PasswordRules::MaxLength + 1));
            else
                options.count = number;
        }
        else if (name == "--password" || name == "-p")
            fail(_("the master password is never taken on the command line: it is asked on the terminal, "
                   "or read from standard input with --password-stdin"));
        else
            fail(wxString::Format(_("unknown option %s"), name));
    }

    // Help and version win over any mistake: errors are dropped and the checks below skipped, so
    // "show --help" works without --email. The command stays set, which lets the help be chosen
    // for it.
    if (options.help || options.version)
    {
        options.error.clear();
        return options;
    }
    // The walk's own errors end the parse here, before the checks on how the options combine.
    if (!options.error.empty())
        return options;
    // generate is the one command without a vault, so the options that choose one are refused. For
    // the others exactly one source must be given: the sum counts the sources, and --online with
    // --file makes 2. An empty --file value counts as not given.
    if (options.command == CliCommand::Generate)
    {
        // New passwords need no vault.
        if (options.online || options.offline || !options.file.empty() || !options.email.empty())
            fail(_("generate opens no vault: --file, --online, --offline and --email do not belong to it"));
    }
    else if (int(options.online) + int(options.offline) + int(!options.file.empty()) > 1)
        fail(_("give only one of --file PATH, --online and --offline"));
    else if (!options.online && !options.offline && options.file.empty())
        fail(_("give --file PATH, --online or --offline"));
    // The address is required for --file too, not just for the service and the offline copies.
    if (options.command != CliCommand::Generate && options.email.empty())
        fail(_("--email ADDRESS is required"));
    fail(CheckCommand(options, words));
    // CheckCommand has limited the words to one at most, so taking the first loses nothing.
    // Without a word, argument stays empty.
    if (options.error.empty() && !words.empty())
        options.argument = words.front();
    return options;
}

// Each command's case returns its own text. None, and any value without a case, leaves the switch
// and gets the general text at the end, so a new command needs a case here and a line in that
// text.
wxString UsageText(CliCommand command)
{
    switch (command)
    {
    case CliCommand::None:
        break;
    case CliCommand::Groups:
        return _("Usage: brimel-cli [--file PATH | --online | --offline] --email ADDRESS [--password-stdin] "
                 "[--json] groups\n"
                 "\n"
                 "Prints every group of the vault with the number of its entries, then the built-in\n"
                 "views (All, Favorites, ...) with theirs.\n");
    case CliCommand::List:
        return _("Usage: brimel-cli [--file PATH | --online | --offline] --email ADDRESS [--password-stdin] "
                 "[--json] list "
                 "[GROUP]\n"
                 "\n"
                 "Prints the entries of the vault, or of one group or built-in view: id, group, name,\n"
                 "user name and URL. Passwords are never printed.\n");
    case CliCommand::Search:
        return _("Usage: brimel-cli [--file PATH | --online | --offline] --email ADDRESS [--password-stdin] "
                 "[--json] search "
                 "TEXT\n"
                 "\n"
                 "Prints the entries whose group, name, URL, notes or user name contain TEXT, letter\n"
                 "case ignored, as the window's search box finds them. Passwords are not searched.\n");
    case CliCommand::Show:
        return _("Usage: brimel-cli [--file PATH | --online | --offline] --email ADDRESS [--password-stdin] "
                 "[--json] show "
                 "NAME-OR-ID [--reveal]\n"
                 "\n"
                 "Prints the fields of the one entry whose id or name is NAME-OR-ID. The password is\n"
                 "printed only with --reveal, and never for an entry shared with you by someone else.\n");
    case CliCommand::Audit:
        return _("Usage: brimel-cli [--file PATH | --online | --offline] --email ADDRESS [--password-stdin] "
                 "[--json] audit\n"
                 "\n"
                 "Prints the security report: entries with a weak password (as zxcvbn estimates it), a\n"
                 "password used in other entries too (numbered groups), no password for a user name, a\n"
                 "password sent over plain http, or no change for more than a year. Passwords are never\n"
                 "printed; those of entries shared with you are not analysed.\n");
    // The numbers here are plain text: a change to MaxCount or to the limits in PasswordRules does
    // not reach them and has to be repeated by hand.
    case CliCommand::Generate:
        return _(
            "Usage: brimel-cli generate [--length N] [--no-upper] [--no-lower] [--no-digits] [--no-symbols]\n"
            "         [--avoid-lookalikes] [--count N]\n"
            "\n"
            "Prints new passwords, one a line, from the system's random generator; no vault is opened.\n"
            "Each holds at least one character of every kind chosen:\n"
            "  --length N           8 to 128 characters (20 unless given)\n"
            "  --no-upper, --no-lower, --no-digits, --no-symbols   leave that kind out\n"
            "  --avoid-lookalikes   no characters that are easily confused (0 O 1 l I | ` ' \")\n"
            "  --count N            how many passwords, 1 to 1000 (1 unless given)\n");
    // The two forms are shown as alternatives because the parser accepts just one of them, and
    // requires one.
    case CliCommand::Export:
        return _("Usage: brimel-cli [--file PATH | --online | --offline] --email ADDRESS [--password-stdin] "
                 "[--json] export\n"
                 "         (--csv PATH | --encrypted PATH) [--force]\n"
                 "\n"
                 "Writes the vault to PATH (mode 0600, replaced in one step):\n"
                 "  --csv PATH        plain CSV text holding every password in clear\n"
                 "  --encrypted PATH  an encrypted export that Brimel and brimel-cli --file open\n"
                 "An existing file is replaced only with --force.\n");
    }
    // The exit codes are spelled out in words, so this list has to be kept in step with CliExit by
    // hand.
    return _("Usage: brimel-cli [--file PATH | --online | --offline] --email ADDRESS [--password-stdin] "
             "[--json] COMMAND\n"
             "\n"
             "Opens a Korvatin vault from a data file or from the service and works on it.\n"
             "\n"
             "Commands:\n"
             "  groups                       groups with their counts\n"
             "  list [GROUP]                 entries: group, name, user name, URL (never passwords)\n"
             "  search TEXT                  the window's search rules (passwords not searched)\n"
             "  show NAME-OR-ID [--reveal]   one entry's fields; the password only with --reveal\n"
             "  export --csv PATH            the vault as CSV text\n"
             "  export --encrypted PATH      the vault as an encrypted export\n"
             "  audit                        the security report: weak, reused, empty, http, old\n"
             "  generate [--length N] ...    new passwords, without a vault (generate --help)\n"
             "\n"
             "Options:\n"
             "  --file PATH        open a data file: an export, or a copy kept by the browser extension\n"
             "  --online           log in to the service (second factors are asked on the terminal); the\n"
             "                     vault is kept as an offline copy unless Preferences turned that off\n"
             "  --offline          open the newest offline copy of ADDRESS's vault, kept at a log-in\n"
             "  --email ADDRESS    the account's e-mail address\n"
             "  --password-stdin   read the master password (and any second factor) from standard input,\n"
             "                     one line each; otherwise they are asked on the terminal without echo\n"
             "  --json             machine-readable output\n"
             "  --strict           fail (exit 4) when part of the vault could not be opened, such as a\n"
             "                     shared folder whose key cannot be recovered; without it the rest is\n"
             "                     shown and a warning goes to standard error (\"warnings\" in --json)\n"
             "  --help             this text; COMMAND --help for a command\n"
             "  --version          the version\n"
             "\n"
             "Exit codes: 0 success, 1 other failure, 2 bad usage, 3 wrong credentials, 4 decryption\n"
             "failure, 5 network failure, 6 no such group or entry, 7 refused.\n");
}

wxString VersionText()
{
    return wxString("brimel-cli ") + BRIMEL_VERSION;
}
