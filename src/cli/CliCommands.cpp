/*
 * Carries out the tool's commands against a vault that is already open, and holds the table that
 * says what each command takes and which function runs it. While the command line is read, the
 * option actions here store values into CliOptions; the table's check functions then judge those
 * values together, and the command functions rely on that having passed. RunCommand finds the
 * table entry for the chosen command and calls its function. Command functions print nothing
 * themselves: text goes back through `output` and `errorLine`, and the result is the exit code.
 */
#include "cli/CliCommands.h"

#include "cli/CliOutput.h"
#include "ground/FileHelpers.h"
#include "session/ExportRules.h"
#include "session/ExportVerification.h"
#include "vault/CsvText.h"
#include "vault/ListModel.h"
#include "vault/Search.h"
#include "vault/SecretText.h"

#include <algorithm>
#include <ctime>
#include <sys/stat.h>

#include <wx/filename.h>
#include <wx/intl.h>

namespace
{
// ---- what the commands do

CliExit ListGroups(const CliOptions& options, const OpenedVault& opened, wxString& output, wxString&)
{
    output = FormatGroups(VaultGroups(opened.m_vault), options.json);
    return ExitSuccess;
}

// Without an argument the && stops before FindGroupRow, so `row` keeps the All view and the whole
// vault is listed. An unknown group ends with ExitNotFound and no output, which sets it apart from
// a group that is merely empty: that one succeeds.
CliExit ListEntries(const CliOptions& options, const OpenedVault& opened, wxString& output,
                    wxString& errorLine)
{
    const Vault& vault = opened.m_vault;
    wxString row = Groupview::All();
    if (!options.argument.empty() && !FindGroupRow(vault, options.argument, row))
    {
        errorLine =
            ErrorLine(wxString(), wxString::Format(_("There is no group named \"%s\"."), options.argument));
        return ExitNotFound;
    }
    output = FormatEntries(vault, ShownEntries(vault, AccountsForGroups(vault, {row})), options.json);
    return ExitSuccess;
}

CliExit ShowEntry(const CliOptions& options, const OpenedVault& opened, wxString& output, wxString& errorLine)
{
    // `index` may be used only after Found; the other two outcomes return from inside the switch.
    // An ambiguous name gives the same exit code as a missing one, so a script can tell them apart
    // only by the error line.
    const Vault& vault = opened.m_vault;
    std::size_t index = 0;
    switch (FindEntry(vault, options.argument, index))
    {
    case FindOutcome::Found:
        break;
    case FindOutcome::NotFound:
        errorLine = ErrorLine(wxString(), wxString::Format(_("There is no entry with the name or id \"%s\"."),
                                                           options.argument));
        return ExitNotFound;
    case FindOutcome::Several:
        errorLine = ErrorLine(wxString(), wxString::Format(_("Several entries are named \"%s\"; give the id "
                                                             "(see list or search)."),
                                                           options.argument));
        return ExitNotFound;
    }
    const Account& account = vault.m_accounts[index];
    // Asked before anything is formatted: a refused --reveal yields no fields at all, not the
    // entry with its password left out. Without --reveal the same entry can still be shown.
    if (RevealRefused(account, options.reveal))
    {
        errorLine =
            ErrorLine(wxString(), _("The password of an entry shared with you by someone else is never "
                                    "shown."));
        return ExitRefused;
    }
    output = FormatEntry(account, options.reveal, options.json);
    return ExitSuccess;
}

// The folder and an existing file are checked before WriteVerifiedExport is called, so these
// common mistakes get their own message and exit code without a write being tried. An occupied
// path is ExitRefused, since --force would change the answer; a missing folder is ExitFailure,
// which --force does not help.
CliExit Export(const CliOptions& options, const OpenedVault& opened, wxString& output, wxString& errorLine)
{
    const Vault& vault = opened.m_vault;
    // A bare file name means the current folder, as it does for every other command-line tool.
    wxFileName name(options.exportPath);
    name.MakeAbsolute();
    const wxString path = name.GetFullPath();
    if (!ExportFolderExists(path))
    {
        errorLine = ErrorLine(wxString(), wxString::Format(_("The folder of %s does not exist."), path));
        return ExitFailure;
    }
    if (PathTaken(path) && !options.force)
    {
        errorLine = ErrorLine(wxString(),
                              wxString::Format(_("%s exists already; give --force to replace it."), path));
        return ExitRefused;
    }
    // CheckExport has already turned away ExportForm::None, so whatever is not Csv here is
    // Encrypted. The format word below is not marked for translation and reads the same in every
    // language.
    const bool encrypted = options.exportForm != ExportForm::Csv;
    const wxString format = encrypted ? "encrypted" : "csv";
    // The file is read back and compared with the vault before it takes the place of an earlier one.
    const CheckedWrite write =
        WriteVerifiedExport(path, vault, opened.m_keyText, opened.m_iterations, encrypted);
    if (!write.m_written && !write.m_problem.empty())
    {
        errorLine =
            ErrorLine(_("Export Not Verified"),
                      wxString::Format(_("%s: %s; the file was not written."), path, write.m_problem));
        return ExitFailure;
    }
    if (!write.m_written)
    {
        errorLine = ErrorLine(wxString(), WriteFailureText(path, write.m_error));
        return ExitFailure;
    }
    // Standard output stays as it was; the verification is told on standard error.
    errorLine = ErrorLine(wxString(), ExportSummaryText(vault));
    output = FormatExport(path, format, CountEntries(vault), options.json);
    return ExitSuccess;
}

// Finding nothing is not an error here: the result is ExitSuccess with whatever FormatEntries
// makes of an empty list.
CliExit SearchEntries(const CliOptions& options, const OpenedVault& opened, wxString& output, wxString&)
{
    const Vault& vault = opened.m_vault;
    output = FormatEntries(vault, ShownEntries(vault, SearchAccounts(vault, options.argument, false)),
                           options.json);
    return ExitSuccess;
}

CliExit Audit(const CliOptions& options, const OpenedVault& opened, wxString& output, wxString&)
{
    output = FormatAudit(opened.m_vault, AnalyseVault(opened.m_vault, std::time(nullptr)), options.json);
    return ExitSuccess;
}

// New passwords need no vault.
CliExit GeneratePasswords(const CliOptions& options, const OpenedVault&, wxString& output,
                          wxString& errorLine)
{
    // CheckGenerate has limited the count to 1 up to CliOptions::MaxCount, so at least one round
    // runs and the collected text stays bounded.
    for (long made = 0; made < options.count; ++made)
    {
        SecureString password;
        if (!GeneratePassword(options.rules, password))
        {
            // All or nothing: if the third of five passwords fails, the two already collected are
            // dropped as well. The wipe must come before clear(), which by itself does not promise
            // to overwrite the characters and would leave WipeText an empty string to work on.
            WipeText(output);
            output.clear();
            errorLine = ErrorLine(_("Failure"), _("the system's random generator did not deliver"));
            return ExitFailure;
        }
        // Generated passwords are ASCII.
        output += wxString::FromAscii(password.c_str());
        output += "\n";
    }
    return ExitSuccess;
}

// ---- what their options do, and the checks once the line is read

template <ExportForm Form> wxString ChooseExport(CliOptions& options, const wxString&, const wxString* value)
{
    // Also catches the same option given twice: "--csv a --csv b" gets this reason too, so an
    // earlier path is not silently replaced.
    if (options.exportForm != ExportForm::None)
        return _("give only one of --csv and --encrypted");
    options.exportForm = Form;
    // The form is recorded even when the value is missing; the caller reports the missing value.
    if (value)
        options.exportPath = *value;
    return wxString();
}

wxString CheckExport(const CliOptions& options)
{
    if (options.exportForm == ExportForm::None)
        return _("export needs --csv PATH or --encrypted PATH");
    // Reached by an empty value such as "--csv=", where an option was chosen but names no file.
    if (options.exportPath.empty())
        return _("export needs a non-empty PATH");
    return wxString();
}

// A whole number, or the reason; nothing when the value is missing (said by the caller).
wxString ReadNumber(const wxString& name, const wxString* value, long& number)
{
    // ToLong succeeds only if the whole text is a number that fits a long, so "12x", "" and an
    // overflowing number are refused, while "-5" passes and is left to the range checks. Callers
    // use `number` only when there is a value and no reason came back.
    if (value && !value->ToLong(&number))
        return wxString::Format(_("%s needs a whole number"), name);
    return wxString();
}

wxString ReadLength(CliOptions& options, const wxString& name, const wxString* value)
{
    long number = 0;
    const wxString reason = ReadNumber(name, value, number);
    // Clamped before the cast to int, since a plain cast could turn a huge number into an
    // acceptable one: with a 64-bit long, 4294967316 would become 20. Both clamp ends lie outside
    // the allowed range, so CheckGenerate still refuses: with a maximum of 128, that number is
    // stored as 129, and -7 as -1.
    if (value && reason.empty())
        options.rules.length = static_cast<int>(std::clamp<long>(number, -1, PasswordRules::MaxLength + 1));
    return reason;
}

wxString ReadCount(CliOptions& options, const wxString& name, const wxString* value)
{
    long number = 0;
    const wxString reason = ReadNumber(name, value, number);
    // Stored as read, even when out of range; 0 is taken here and refused later by CheckGenerate.
    if (value && reason.empty())
        options.count = number;
    return reason;
}

// The field is a template argument because m_apply is a plain function pointer and cannot carry
// along which flag to clear. Giving the option twice changes nothing.
template <bool PasswordRules::*Kind> wxString LeaveOut(CliOptions& options, const wxString&, const wxString*)
{
    options.rules.*Kind = false;
    return wxString();
}

wxString AvoidLookalikes(CliOptions& options, const wxString&, const wxString*)
{
    options.rules.avoidLookalikes = true;
    return wxString();
}

// Works on the finished options because they may come in any order and the kinds of character
// count only together: each --no-... option is fine alone, but all four leave nothing to choose
// from.
wxString CheckGenerate(const CliOptions& options)
{
    if (options.rules.length < PasswordRules::MinLength || options.rules.length > PasswordRules::MaxLength)
        return wxString::Format(_("--length must be from %d to %d"), PasswordRules::MinLength,
                                PasswordRules::MaxLength);
    if (!RulesUsable(options.rules))
        return _("at least one kind of character must be left in");
    if (options.count < 1 || options.count > CliOptions::MaxCount)
        return wxString::Format(_("--count must be from 1 to %ld"), CliOptions::MaxCount);
    return wxString();
}

// ---- the table

const CliOption ShowOptions[] = {
    {"--reveal", nullptr, Shown::Optional, nullptr, SetFlag<&CliOptions::reveal>}};

// Shared by --csv and --encrypted; --force has no such text and falls back to the general wording.
const char* const ExportElsewhere = wxTRANSLATE("--csv and --encrypted belong to export");
// Keep --csv and --encrypted next to each other: the usage line joins neighbours with the same
// OneOfNeeded mark into one choice, and --force between them would split it.
const CliOption ExportOptions[] = {
    {"--csv", "PATH", Shown::OneOfNeeded, wxTRANSLATE("plain CSV text holding every password in clear"),
     ChooseExport<ExportForm::Csv>, ExportElsewhere, wxTRANSLATE("the vault as CSV text")},
    {"--encrypted", "PATH", Shown::OneOfNeeded,
     wxTRANSLATE("an encrypted export that Brimel and brimel-cli --file open"),
     ChooseExport<ExportForm::Encrypted>, ExportElsewhere, wxTRANSLATE("the vault as an encrypted export")},
    {"--force", nullptr, Shown::Optional, nullptr, SetFlag<&CliOptions::force>}};

const char* const GenerateElsewhere =
    wxTRANSLATE("--length, --count, --no-upper, --no-lower, --no-digits, --no-symbols and --avoid-lookalikes "
                "belong to generate");
// One text for the four --no-... options, which must stay adjacent to share a single help row.
const char* const LeaveOutHelp = wxTRANSLATE("leave that kind out");
// The limits in these help texts are typed out, while CheckGenerate takes them from PasswordRules
// and CliOptions; a changed limit has to be changed in both places.
const CliOption GenerateOptions[] = {
    {"--length", "N", Shown::Optional, wxTRANSLATE("8 to 128 characters (20 unless given)"), ReadLength,
     GenerateElsewhere},
    {"--no-upper", nullptr, Shown::Optional, LeaveOutHelp, LeaveOut<&PasswordRules::upper>,
     GenerateElsewhere},
    {"--no-lower", nullptr, Shown::Optional, LeaveOutHelp, LeaveOut<&PasswordRules::lower>,
     GenerateElsewhere},
    {"--no-digits", nullptr, Shown::Optional, LeaveOutHelp, LeaveOut<&PasswordRules::digits>,
     GenerateElsewhere},
    {"--no-symbols", nullptr, Shown::Optional, LeaveOutHelp, LeaveOut<&PasswordRules::symbols>,
     GenerateElsewhere},
    {"--avoid-lookalikes", nullptr, Shown::Optional,
     wxTRANSLATE("no characters that are easily confused (0 O 1 l I | ` ' \")"), AvoidLookalikes,
     GenerateElsewhere},
    {"--count", "N", Shown::Optional, wxTRANSLATE("how many passwords, 1 to 1000 (1 unless given)"),
     ReadCount, GenerateElsewhere}};

// Fields left out keep the defaults of CliCommandEntry, so a command opens a vault unless it says
// otherwise. Set m_run in each entry, as RunCommand calls it without a test, and keep m_command
// and m_name unique, as the lookups return the first match. m_usageBreak counts option pieces:
// generate's 5 puts --length and the four --no-... options on the first line, --avoid-lookalikes
// and --count on the second; export's 0 moves all its options down. Export has no m_summary
// because its two choices bring their own rows.
const CliCommandEntry Commands[] = {
    {.m_command = CliCommand::Groups,
     .m_name = "groups",
     .m_summary = wxTRANSLATE("groups with their counts"),
     .m_about =
         wxTRANSLATE("Prints every group of the vault with the number of its entries, then the built-in\n"
                     "views (All, Favorites, ...) with theirs.\n"),
     .m_run = ListGroups},
    {.m_command = CliCommand::List,
     .m_name = "list",
     .m_arity = Arity::Optional,
     .m_argument = "GROUP",
     .m_tooMany = wxTRANSLATE("list takes at most one group"),
     .m_summary = wxTRANSLATE("entries: group, name, user name, URL (never passwords)"),
     .m_about =
         wxTRANSLATE("Prints the entries of the vault, or of one group or built-in view: id, group, name,\n"
                     "user name and URL. Passwords are never printed.\n"),
     .m_run = ListEntries},
    {.m_command = CliCommand::Search,
     .m_name = "search",
     .m_arity = Arity::One,
     .m_argument = "TEXT",
     .m_summary = wxTRANSLATE("the window's search rules (passwords not searched)"),
     .m_about =
         wxTRANSLATE("Prints the entries whose group, name, URL, notes or user name contain TEXT, letter\n"
                     "case ignored, as the window's search box finds them. Passwords are not searched.\n"),
     .m_run = SearchEntries},
    {.m_command = CliCommand::Show,
     .m_name = "show",
     .m_arity = Arity::One,
     .m_argument = "NAME-OR-ID",
     .m_options = ShowOptions,
     .m_summary = wxTRANSLATE("one entry's fields; the password only with --reveal"),
     .m_about =
         wxTRANSLATE("Prints the fields of the one entry whose id or name is NAME-OR-ID. The password is\n"
                     "printed only with --reveal, and never for an entry shared with you by someone else.\n"),
     .m_run = ShowEntry},
    {.m_command = CliCommand::Export,
     .m_name = "export",
     .m_options = ExportOptions,
     .m_about = wxTRANSLATE("Writes the vault to PATH (mode 0600, replaced in one step):\n"),
     .m_aboutAfter = wxTRANSLATE("An existing file is replaced only with --force.\n"),
     .m_optionColumn = 18,
     .m_usageBreak = 0,
     .m_check = CheckExport,
     .m_run = Export},
    {.m_command = CliCommand::Audit,
     .m_name = "audit",
     .m_summary = wxTRANSLATE("the security report: weak, reused, empty, http, old"),
     .m_about =
         wxTRANSLATE("Prints the security report: entries with a weak password (as zxcvbn estimates it), a\n"
                     "password used in other entries too (numbered groups), no password for a user name, a\n"
                     "password sent over plain http, or no change for more than a year. Passwords are never\n"
                     "printed; those of entries shared with you are not analysed.\n"),
     .m_run = Audit},
    {.m_command = CliCommand::Generate,
     .m_name = "generate",
     .m_options = GenerateOptions,
     .m_opensVault = false,
     .m_summary = wxTRANSLATE("new passwords, without a vault (generate --help)"),
     .m_about = wxTRANSLATE(
         "Prints new passwords, one a line, from the system's random generator; no vault is opened.\n"
         "Each holds at least one character of every kind chosen:\n"),
     .m_optionColumn = 21,
     .m_usageBreak = 5,
     .m_check = CheckGenerate,
     .m_run = GeneratePasswords}};
} // namespace

// The span views a static array, so it and the pointers from FindCommandEntry stay valid while the
// program runs and are not to be freed.
std::span<const CliCommandEntry> CommandTable()
{
    return Commands;
}

const CliCommandEntry* FindCommandEntry(CliCommand command)
{
    for (const CliCommandEntry& entry : Commands)
        if (entry.m_command == command)
            return &entry;
    return nullptr;
}

// The match is exact and case-sensitive: "List" does not find "list".
const CliCommandEntry* FindCommandEntry(const wxString& name)
{
    for (const CliCommandEntry& entry : Commands)
        if (name == entry.m_name)
            return &entry;
    return nullptr;
}

// Without an entry, as for None, the answer is true: a command must opt out of the vault
// explicitly.
bool OpensVault(CliCommand command)
{
    const CliCommandEntry* entry = FindCommandEntry(command);
    return !entry || entry->m_opensVault;
}

bool PathTaken(const wxString& path)
{
    // lstat looks at a symbolic link itself, where stat would follow it and fail on a dangling
    // one. Any failure of lstat reads as not taken.
    struct stat info;
    return lstat(FileSystemPath(path).c_str(), &info) == 0;
}

CliExit RunCommand(const CliOptions& options, const Vault& vault, const wxString& keyText, long iterations,
                   wxString& output, wxString& errorLine)
{
    // The command functions depend on this: GeneratePasswords appends to `output`, and several
    // leave `errorLine` untouched on success, so old text would otherwise be passed on.
    output.clear();
    errorLine.clear();
    const CliCommandEntry* entry = FindCommandEntry(options.command);
    if (!entry)
    {
        errorLine = ErrorLine(wxString(), _("no command given"));
        return ExitUsage;
    }
    // OpenedVault holds references to the caller's vault and key and exists only during this call,
    // so a command must not keep it.
    return entry->m_run(options, OpenedVault{vault, keyText, iterations}, output, errorLine);
}
