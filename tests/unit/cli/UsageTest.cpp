#include "cli/CliArguments.h"
#include "cli/CliCommands.h"

#include <gtest/gtest.h>
#include <wx/intl.h>

#include <string>
#include <vector>

namespace
{
// The help as brimel-cli printed it when it was written by hand; scripts may read it, so the text
// laid out from the tables must stay the same to the byte.
struct Golden
{
    CliCommand command;
    const char* text;
};

const Golden GoldenHelp[] = {
    {CliCommand::None,
     R"TEXT(Usage: brimel-cli [--file PATH | --online | --offline] --email ADDRESS [--password-stdin] [--json] COMMAND

Opens a Korvatin vault from a data file or from the service and works on it.

Commands:
  groups                       groups with their counts
  list [GROUP]                 entries: group, name, user name, URL (never passwords)
  search TEXT                  the window's search rules (passwords not searched)
  show NAME-OR-ID [--reveal]   one entry's fields; the password only with --reveal
  export --csv PATH            the vault as CSV text
  export --encrypted PATH      the vault as an encrypted export
  audit                        the security report: weak, reused, empty, http, old
  generate [--length N] ...    new passwords, without a vault (generate --help)

Options:
  --file PATH        open a data file: an export, or a copy kept by the browser extension
  --online           log in to the service (second factors are asked on the terminal); the
                     vault is kept as an offline copy unless Preferences turned that off
  --offline          open the newest offline copy of ADDRESS's vault, kept at a log-in
  --email ADDRESS    the account's e-mail address
  --password-stdin   read the master password (and any second factor) from standard input,
                     one line each; otherwise they are asked on the terminal without echo
  --json             machine-readable output
  --strict           fail (exit 4) when part of the vault could not be opened, such as a
                     shared folder whose key cannot be recovered; without it the rest is
                     shown and a warning goes to standard error ("warnings" in --json)
  --help             this text; COMMAND --help for a command
  --version          the version

Exit codes: 0 success, 1 other failure, 2 bad usage, 3 wrong credentials, 4 decryption
failure, 5 network failure, 6 no such group or entry, 7 refused.
)TEXT"},
    {CliCommand::Groups,
     R"TEXT(Usage: brimel-cli [--file PATH | --online | --offline] --email ADDRESS [--password-stdin] [--json] groups

Prints every group of the vault with the number of its entries, then the built-in
views (All, Favorites, ...) with theirs.
)TEXT"},
    {CliCommand::List,
     R"TEXT(Usage: brimel-cli [--file PATH | --online | --offline] --email ADDRESS [--password-stdin] [--json] list [GROUP]

Prints the entries of the vault, or of one group or built-in view: id, group, name,
user name and URL. Passwords are never printed.
)TEXT"},
    {CliCommand::Search,
     R"TEXT(Usage: brimel-cli [--file PATH | --online | --offline] --email ADDRESS [--password-stdin] [--json] search TEXT

Prints the entries whose group, name, URL, notes or user name contain TEXT, letter
case ignored, as the window's search box finds them. Passwords are not searched.
)TEXT"},
    {CliCommand::Show,
     R"TEXT(Usage: brimel-cli [--file PATH | --online | --offline] --email ADDRESS [--password-stdin] [--json] show NAME-OR-ID [--reveal]

Prints the fields of the one entry whose id or name is NAME-OR-ID. The password is
printed only with --reveal, and never for an entry shared with you by someone else.
)TEXT"},
    {CliCommand::Export,
     R"TEXT(Usage: brimel-cli [--file PATH | --online | --offline] --email ADDRESS [--password-stdin] [--json] export
         (--csv PATH | --encrypted PATH) [--force]

Writes the vault to PATH (mode 0600, replaced in one step):
  --csv PATH        plain CSV text holding every password in clear
  --encrypted PATH  an encrypted export that Brimel and brimel-cli --file open
An existing file is replaced only with --force.
)TEXT"},
    {CliCommand::Generate,
     R"TEXT(Usage: brimel-cli generate [--length N] [--no-upper] [--no-lower] [--no-digits] [--no-symbols]
         [--avoid-lookalikes] [--count N]

Prints new passwords, one a line, from the system's random generator; no vault is opened.
Each holds at least one character of every kind chosen:
  --length N           8 to 128 characters (20 unless given)
  --no-upper, --no-lower, --no-digits, --no-symbols   leave that kind out
  --avoid-lookalikes   no characters that are easily confused (0 O 1 l I | ` ' ")
  --count N            how many passwords, 1 to 1000 (1 unless given)
)TEXT"},
    {CliCommand::Audit,
     R"TEXT(Usage: brimel-cli [--file PATH | --online | --offline] --email ADDRESS [--password-stdin] [--json] audit

Prints the security report: entries with a weak password (as zxcvbn estimates it), a
password used in other entries too (numbered groups), no password for a user name, a
password sent over plain http, or no change for more than a year. Passwords are never
printed; those of entries shared with you are not analysed.
)TEXT"}};

// The lines of `text`.
std::vector<wxString> Lines(const wxString& text)
{
    std::vector<wxString> lines;
    wxString rest = text;
    while (!rest.empty())
    {
        lines.push_back(rest.BeforeFirst('\n'));
        rest = rest.AfterFirst('\n');
    }
    return lines;
}

bool HasLineStarting(const wxString& text, const wxString& start)
{
    for (const wxString& line : Lines(text))
        if (line.StartsWith(start))
            return true;
    return false;
}

// What the table says the command takes after its name: " [GROUP]", " TEXT" or "".
wxString ArgumentOf(const CliCommandEntry& entry)
{
    if (entry.m_arity == Arity::Optional)
        return wxString(" [") + entry.m_argument + "]";
    if (entry.m_arity == Arity::One)
        return wxString(" ") + entry.m_argument;
    return wxString();
}

// A command line that the command accepts as far as the tool's options go.
std::vector<wxString> LineFor(const CliCommandEntry& entry)
{
    std::vector<wxString> line;
    if (entry.m_opensVault)
        line = {"--online", "--email", "a@example.com"};
    line.push_back(entry.m_name);
    if (entry.m_arity == Arity::One)
        line.push_back("word");
    return line;
}
} // namespace

TEST(CliUsage, HelpTextsStayAsTheyWereToTheByte)
{
    for (const Golden& golden : GoldenHelp)
        EXPECT_EQ(UsageText(golden.command).utf8_string(), std::string(golden.text))
            << CommandName(golden.command);
    EXPECT_EQ(std::size(GoldenHelp), CommandTable().size() + 1) << "a command without its golden help";
}

TEST(CliUsage, TheHelpListsEveryCommandOfTheTableWithItsArgumentsAndOptions)
{
    const wxString tool = UsageText(CliCommand::None);
    for (const CliCommandEntry& entry : CommandTable())
    {
        SCOPED_TRACE(entry.m_name);
        const wxString head = entry.m_name + ArgumentOf(entry);
        EXPECT_TRUE(HasLineStarting(tool, "  " + head + " ")) << tool;
        if (entry.m_summary)
        {
            EXPECT_TRUE(tool.Contains(wxGetTranslation(entry.m_summary)));
        }

        // The command's own help: its usage line names it, its argument and each of its options, and
        // the tool's options only when it opens a vault.
        const wxString help = UsageText(entry.m_command);
        const wxString usage = help.BeforeFirst('\n') + help.AfterFirst('\n').BeforeFirst('\n');
        EXPECT_TRUE(help.StartsWith("Usage: brimel-cli")) << help;
        EXPECT_TRUE(usage.Contains(" " + head)) << usage;
        EXPECT_EQ(usage.Contains("--email ADDRESS"), entry.m_opensVault) << usage;
        for (const CliOption& option : entry.m_options)
        {
            const wxString label =
                option.m_value ? wxString(option.m_name) + " " + option.m_value : wxString(option.m_name);
            if (option.m_shown != Shown::Not)
            {
                EXPECT_TRUE(usage.Contains(label)) << label;
            }
            if (option.m_help)
            {
                EXPECT_TRUE(help.Contains(wxGetTranslation(option.m_help).BeforeFirst('\n'))) << label;
            }
        }
    }
    for (const CliOption& option : ToolOptions())
        if (option.m_help)
        {
            EXPECT_TRUE(HasLineStarting(tool, wxString("  ") + option.m_name)) << option.m_name;
        }
}

// The parser reads the same table: every command is known by its name, takes its own options and
// refuses those of every other command.
TEST(CliUsage, EveryCommandParsesAndRefusesTheOptionsOfOthers)
{
    for (const CliCommandEntry& entry : CommandTable())
    {
        SCOPED_TRACE(entry.m_name);
        const CliOptions options = ParseArguments(LineFor(entry));
        EXPECT_EQ(options.command, entry.m_command);
        EXPECT_EQ(CommandName(entry.m_command), entry.m_name);
        EXPECT_EQ(OpensVault(entry.m_command), entry.m_opensVault);
        // A command whose check needs one of its options (export) is not complete yet, but its
        // arguments and the tool's options are.
        if (!entry.m_check)
        {
            EXPECT_EQ(options.error, "");
        }
        for (const CliCommandEntry& other : CommandTable())
            for (const CliOption& option : other.m_options)
            {
                if (&other == &entry)
                    continue;
                std::vector<wxString> line = LineFor(entry);
                line.push_back(option.m_name);
                if (option.m_value)
                    line.push_back("12");
                const CliOptions refused = ParseArguments(line);
                EXPECT_NE(refused.error, "") << option.m_name;
                EXPECT_TRUE(refused.error.Contains("belong")) << refused.error;
            }
    }
}
