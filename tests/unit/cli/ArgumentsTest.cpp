/*
 * Covers the decisions the command-line tool makes around its commands: reading the words of a
 * line into options, refusing bad lines with a reason, turning message captions into exit codes,
 * and shaping the text and answers of the console dialogue. The parsing tests are tables whose
 * lines are split by Words, passed to ParseArguments and compared with the expected CliOptions. An
 * empty error field means that a line was accepted. Refusals are matched on part of their reason,
 * and that reason must not repeat a password typed on the line.
 */
#include "cli/CliArguments.h"
#include "cli/CliExit.h"
#include "cli/ConsoleOpen.h"

#include <gtest/gtest.h>
#include <wx/intl.h>

#include <set>
#include <sstream>

namespace
{
// Splits at white space alone and knows no quoting, so a value in the tables cannot contain a
// blank. An empty line gives no words at all, which stands for a call without arguments.
std::vector<wxString> Words(const std::string& line)
{
    std::vector<wxString> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(wxString::FromUTF8(word));
    return words;
}

// One accepted line with the options it must produce. The address has no field because all the
// lines use the same one, which the loop checks directly.
struct GoodLine
{
    std::string line;
    CliCommand command;
    wxString argument;
    bool online;
    wxString file;
    bool json;
    bool reveal;
    ExportForm form;
    wxString path;
    bool force;
};
} // namespace

TEST(CliArguments, AcceptedLines)
{
    // Options may stand before or after the command, and a value may follow as the next word or
    // after an equals sign. A bare -- ends the options, which is how -dash becomes the text to
    // search for instead of an unknown option.
    const std::vector<GoodLine> cases = {
        {"--online --email a@b.cd groups", CliCommand::Groups, "", true, "", false, false, ExportForm::None,
         "", false},
        {"groups --email a@b.cd --file=/x/y.xml --json", CliCommand::Groups, "", false, "/x/y.xml", true,
         false, ExportForm::None, "", false},
        {"--file f --email a@b.cd list", CliCommand::List, "", false, "f", false, false, ExportForm::None, "",
         false},
        {"--file f --email a@b.cd list Work", CliCommand::List, "Work", false, "f", false, false,
         ExportForm::None, "", false},
        {"--file f --email a@b.cd search -- -dash", CliCommand::Search, "-dash", false, "f", false, false,
         ExportForm::None, "", false},
        {"--file f --email a@b.cd show 42 --reveal", CliCommand::Show, "42", false, "f", false, true,
         ExportForm::None, "", false},
        {"--file f --email a@b.cd export --csv out.csv", CliCommand::Export, "", false, "f", false, false,
         ExportForm::Csv, "out.csv", false},
        {"--online --email a@b.cd --password-stdin export --encrypted=e.xml --force", CliCommand::Export, "",
         true, "", false, false, ExportForm::Encrypted, "e.xml", true},
    };
    for (const GoodLine& test : cases)
    {
        SCOPED_TRACE(test.line);
        const CliOptions options = ParseArguments(Words(test.line));
        EXPECT_EQ(options.error, "");
        EXPECT_EQ(options.command, test.command);
        EXPECT_EQ(options.argument, test.argument);
        EXPECT_EQ(options.online, test.online);
        EXPECT_EQ(options.file, test.file);
        EXPECT_EQ(options.email, "a@b.cd");
        EXPECT_EQ(options.json, test.json);
        EXPECT_EQ(options.reveal, test.reveal);
        EXPECT_EQ(options.exportForm, test.form);
        EXPECT_EQ(options.exportPath, test.path);
        EXPECT_EQ(options.force, test.force);
    }
    // The table has no column for this flag, so it gets a check of its own.
    EXPECT_TRUE(ParseArguments(Words("--online --email a@b.cd --password-stdin groups")).passwordStdin);
    const CliOptions offline = ParseArguments(Words("--offline --email a@b.cd list"));
    EXPECT_EQ(offline.error, "");
    EXPECT_TRUE(offline.offline);
    EXPECT_FALSE(offline.online);
}

TEST(CliArguments, RefusedLinesSayWhyWithoutRepeatingValues)
{
    // Each pair is a line and a part of the reason it must give. The empty line lacks a source, an
    // address and a command, and the source is what gets reported, so the order of the checks
    // matters. An unknown option is named only up to its equals sign, which keeps the value after
    // --pass out of the text. The numeric rows sit one step outside their ranges: 7 and 129 for a
    // length of 8 to 128, 0 and 1001 for a count of 1 to 1000.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "give --file PATH, --online or --offline"},
        {"--online --email a@b.cd", "no command given"},
        {"--email a@b.cd groups", "give --file PATH, --online or --offline"},
        {"--online --file f --email a@b.cd groups", "only one of --file PATH, --online and --offline"},
        {"--offline --file f --email a@b.cd groups", "only one of --file PATH, --online and --offline"},
        {"--offline --online --email a@b.cd groups", "only one of --file PATH, --online and --offline"},
        {"--offline groups", "--email ADDRESS is required"},
        {"--online groups", "--email ADDRESS is required"},
        {"--online --email a@b.cd fetch", "unknown command \"fetch\""},
        {"--online --email a@b.cd groups extra", "groups takes no further argument"},
        {"--online --email a@b.cd list a b", "at most one group"},
        {"--online --email a@b.cd search", "search takes exactly one argument"},
        {"--online --email a@b.cd show a b", "show takes exactly one argument"},
        {"--online --email a@b.cd list --reveal", "--reveal belongs to show"},
        {"--online --email a@b.cd list --force", "--force belongs to export"},
        {"--online --email a@b.cd list --csv x", "belong to export"},
        {"--online --email a@b.cd export", "export needs --csv PATH or --encrypted PATH"},
        {"--online --email a@b.cd export --csv a --encrypted b", "only one of --csv and --encrypted"},
        {"--online --email a@b.cd export --csv=", "non-empty PATH"},
        {"--online --email a@b.cd groups --json=yes", "--json takes no value"},
        {"--online --email", "--email needs a value"},
        {"--online --email a@b.cd groups --colour", "unknown option --colour"},
        {"--online --email a@b.cd groups --password=hunter22", "never taken on the command line"},
        {"--online --email a@b.cd groups --password hunter22", "never taken on the command line"},
        {"--online --email a@b.cd groups --pass=hunter22", "unknown option --pass"},
        {"generate --email a@b.cd", "generate opens no vault"},
        {"generate --online", "generate opens no vault"},
        {"generate --offline", "generate opens no vault"},
        {"generate --length 7", "--length must be from 8 to 128"},
        {"generate --length 129", "--length must be from 8 to 128"},
        {"generate --length many", "--length needs a whole number"},
        {"generate --count 0", "--count must be from 1 to 1000"},
        {"generate --count 1001", "--count must be from 1 to 1000"},
        {"generate --no-upper --no-lower --no-digits --no-symbols", "at least one kind of character"},
        {"generate --no-upper=yes", "--no-upper takes no value"},
        {"generate extra", "generate takes no further argument"},
        {"--online --email a@b.cd list --length 12", "belong to generate"},
    };
    for (const auto& [line, reason] : cases)
    {
        SCOPED_TRACE(line);
        const CliOptions options = ParseArguments(Words(line));
        EXPECT_NE(options.error.Find(wxString::FromUTF8(reason)), wxNOT_FOUND) << options.error;
        // The password stands in the table both attached to its option and as a separate word; the
        // message may echo neither, as error text easily ends up in logs.
        EXPECT_EQ(options.error.Find("hunter22"), wxNOT_FOUND);
    }
}

TEST(CliArguments, GenerateNeedsNoVaultAndKeepsItsRules)
{
    struct Case
    {
        std::string line;
        PasswordRules rules;
        long count;
    };
    // Left untouched: a plain generate must give exactly the rules of a default-constructed
    // object, and a count of one.
    PasswordRules defaults;
    PasswordRules lettersOnly;
    lettersOnly.length = 12;
    lettersOnly.digits = false;
    lettersOnly.symbols = false;
    lettersOnly.avoidLookalikes = true;
    PasswordRules digitsOnly;
    // The upper end of the length range, used together with a count of 1000, shows that both
    // limits are themselves allowed.
    digitsOnly.length = 128;
    digitsOnly.upper = digitsOnly.lower = digitsOnly.symbols = false;
    const Case cases[] = {
        {"generate", defaults, 1},
        {"generate --length 12 --no-digits --no-symbols --avoid-lookalikes --count 5", lettersOnly, 5},
        {"generate --count=1000 --length=128 --no-upper --no-lower --no-symbols", digitsOnly, 1000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        const CliOptions options = ParseArguments(Words(c.line));
        EXPECT_EQ(options.error, "");
        EXPECT_EQ(options.command, CliCommand::Generate);
        EXPECT_TRUE(options.rules == c.rules);
        EXPECT_EQ(options.count, c.count);
    }
}

TEST(CliArguments, HelpAndVersionWinOverEverythingElse)
{
    // This line has no entry, source or address and would be refused without --help. The command
    // is still recorded, so the usage text can be the one for show.
    CliOptions options = ParseArguments(Words("show --help"));
    EXPECT_TRUE(options.help);
    EXPECT_EQ(options.error, "");
    EXPECT_EQ(options.command, CliCommand::Show);
    EXPECT_NE(UsageText(options.command).Find("--reveal"), wxNOT_FOUND);
    // An unknown option gives an error on its own, yet help is still granted beside it.
    EXPECT_TRUE(ParseArguments(Words("--bogus --help")).help);
    EXPECT_TRUE(ParseArguments(Words("--version")).version);
    EXPECT_EQ(VersionText(), wxString("brimel-cli ") + BRIMEL_VERSION);
    for (CliCommand command : {CliCommand::None, CliCommand::Groups, CliCommand::List, CliCommand::Search,
                               CliCommand::Show, CliCommand::Export})
        EXPECT_TRUE(UsageText(command).StartsWith("Usage: brimel-cli")) << CommandName(command);
}

TEST(CliExit, MessagesMapToDistinctCodes)
{
    // The captions go through the translation macro, so the table follows whatever language is
    // loaded. Several captions share one code: a suspended account, restricted access and a failed
    // second factor all count as credential problems, while an unknown error ends as the general
    // failure.
    const std::vector<std::pair<wxString, CliExit>> cases = {
        {_("Internet Connectivity Failure"), ExitNetwork},
        {_("Decryption Failed"), ExitDecryption},
        {_("An error occurred"), ExitDecryption},
        {_("Temporarily Suspended"), ExitCredentials},
        {_("Restricted Access"), ExitCredentials},
        {_("Multifactor Authentication Error"), ExitCredentials},
        {_("Invalid Mirelo Offline Password"), ExitCredentials},
        {_("Failed to open file"), ExitFailure},
        {_("Unknown Error"), ExitFailure},
    };
    for (const auto& [caption, exit] : cases)
        EXPECT_EQ(ExitForMessage(caption), exit) << caption;
    // A set drops duplicates, so a size of eight proves that no two of these codes have the same
    // number.
    const std::set<int> codes = {ExitSuccess,    ExitFailure, ExitUsage,    ExitCredentials,
                                 ExitDecryption, ExitNetwork, ExitNotFound, ExitRefused};
    EXPECT_EQ(codes.size(), 8u);
}

TEST(CliExit, ErrorLineIsOneLineWithoutControlCharacters)
{
    // Line breaks and runs of blanks become one blank, and the break at the end disappears, so a
    // script can rely on one line for each error.
    EXPECT_EQ(ErrorLine("Decryption Failed", "We could not.\nPlease  check.\n"),
              "brimel-cli: Decryption Failed: We could not. Please check.");
    // The escape character becomes a question mark, so a terminal prints the rest of the colour
    // sequence as text instead of obeying it. With an empty caption its separator is left out too.
    EXPECT_EQ(ErrorLine("", "bell\x07 and \x1b[31mred"), "brimel-cli: bell? and ?[31mred");
    // The limit of 10 applies to the message, not to the program name before it or to the three
    // dots that mark the cut.
    EXPECT_EQ(ErrorLine("", wxString('x', 500), 10), "brimel-cli: xxxxxxxxxx...");
}

TEST(ConsoleOpen, GridLineGivesFourCellsOrAnIncompleteAnswer)
{
    // Blanks, tabs and commas all separate cells, and a run of them counts as one. Three cells are
    // padded with an empty fourth; five give four empty cells rather than a guess at which one to
    // drop. The result has four elements in all these cases, and an empty one marks the answer as
    // incomplete.
    const std::vector<std::pair<wxString, std::vector<wxString>>> cases = {
        {"a b c d", {"a", "b", "c", "d"}}, {" 1,2 , 3\t4 ", {"1", "2", "3", "4"}},
        {"a b c", {"a", "b", "c", ""}},    {"", {"", "", "", ""}},
        {"a b c d e", {"", "", "", ""}},
    };
    for (const auto& [line, cells] : cases)
        EXPECT_EQ(GridCellsFromLine(line), cells) << line;
    // The challenge has two blanks after C4, and the question must show them as one.
    EXPECT_NE(
        FactorQuestion(SecondFactor::Grid, "g@example.com", "C4  H1 A7 J0 X9").Find("cells C4 H1 A7 J0 "),
        wxNOT_FOUND);
}
