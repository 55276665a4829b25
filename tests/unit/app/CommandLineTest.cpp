/*
 * Covers the command line in two stages: the early answers for version and help, and the switches
 * that wxCmdLineParser handles later. Parse turns a list of arguments into an argv, has
 * DescribeCommandLine declare the switches and returns the parser's result; ApplyCommandLine then
 * carries the parsed switches into the crash handler and the diagnostics. Both of those are
 * process-wide, so the test that changes them puts them back at the end.
 */
#include "session/CommandLine.h"
#include "ground/Diagnostics.h"
#include "session/CrashHandler.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <cstdio>
#include <vector>

namespace
{
// Puts a program name in front, because the parser skips the first argument, and returns the
// wxWidgets result: 0 for parsed, -1 for help, positive for a syntax error. Use a new parser for
// each call, since the switches are declared on it every time.
int Parse(wxCmdLineParser& parser, std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "brimel");
    std::vector<char*> argv;
    for (const char* argument : arguments)
        argv.push_back(const_cast<char*>(argument));
    // An argv ends with a null pointer that argc doesn't count: for "-h" alone, argc is 2 and the
    // array has three entries.
    argv.push_back(nullptr);
    parser.SetCmdLine(static_cast<int>(arguments.size()), argv.data());
    DescribeCommandLine(parser);
    // Passing false keeps the parser from showing the usage text itself on help or an error.
    return parser.Parse(false);
}

TEST(CommandLineTest, SwitchesAndTheirHelpTexts)
{
    wxCmdLineParser parser;
    EXPECT_EQ(Parse(parser, {}), 0);
    wxString usage = parser.GetUsageString();
    EXPECT_TRUE(usage.Contains("-h, --help")) << usage;
    EXPECT_TRUE(usage.Contains("displays help on the command line parameters")) << usage;
    EXPECT_TRUE(usage.Contains("-r, --dontrestart")) << usage;
    EXPECT_TRUE(usage.Contains("If we crash, dont restart")) << usage;
    EXPECT_TRUE(usage.Contains("-d, --debug")) << usage;
    EXPECT_TRUE(usage.Contains("Writes kvdebug.txt for korvatin to examine an issue")) << usage;
}

TEST(CommandLineTest, ParseResults)
{
    struct Case
    {
        std::vector<const char*> arguments;
        int result; // 0 parsed, -1 help, positive error
    };
    const Case cases[] = {
        {{"-h"}, -1},           {{"--help"}, -1},  {{"-r", "-d"}, 0},
        {{"--dontrestart"}, 0}, {{"-x"}, 1},       {{"/h"}, 1}, // "-" is the only switch character
        {{"-d", "file"}, 1},                                    // the program takes no parameters
        {{"--version"}, 0},     {{"-version"}, 1},
    };
    // "--version" parses as a known long switch, but "-version" with one dash is read as short
    // switches and fails.
    for (const Case& c : cases)
    {
        wxCmdLineParser parser;
        int result = Parse(parser, c.arguments);
        if (c.result > 0)
            EXPECT_GT(result, 0) << c.arguments[0];
        else
            EXPECT_EQ(result, c.result) << c.arguments[0];
    }
}

TEST(CommandLineTest, SwitchesChangeRestartAndDebugLog)
{
    Diagnostics::ResetForTests();
    // A log left by an earlier run would make the check for its absence fail.
    std::remove(Diagnostics::DebugLogPath().utf8_string().c_str());
    CrashHandler::SetRestart(true);

    wxCmdLineParser plain;
    ASSERT_EQ(Parse(plain, {}), 0);
    ApplyCommandLine(plain);
    EXPECT_TRUE(CrashHandler::RestartEnabled());
    // The false condition makes Error report, and that report is what would create the log file.
    // Without it the check below would pass whatever the switch did.
    Error(false, "without the switch");
    EXPECT_FALSE(wxFileName::FileExists(Diagnostics::DebugLogPath()));

    // The run with switches comes second because it leaves restart off and a log file on disk,
    // either of which would spoil the checks of the plain run.
    wxCmdLineParser switched;
    ASSERT_EQ(Parse(switched, {"-r", "--debug"}), 0);
    ApplyCommandLine(switched);
    EXPECT_FALSE(CrashHandler::RestartEnabled());
    Error(false, "with the switch");
    EXPECT_TRUE(wxFileName::FileExists(Diagnostics::DebugLogPath()));

    CrashHandler::SetRestart(true);
    Diagnostics::ResetForTests();
}
TEST(CommandLineTest, AnswersBeforeTheToolkitOnlyForVersionAndHelp)
{
    struct Case
    {
        std::vector<const char*> arguments;
        bool answered;
        bool toStandardError;
        int status;
        const char* text; // the start of the answer
    };
    const Case cases[] = {
        {{"--version"}, true, false, 0, "Korvatin Brimel " BRIMEL_VERSION "\n"},
        {{"-r", "--version"}, true, false, 0, "Korvatin Brimel "},
        // Help that was asked for is a success, on standard output.
        {{"-h"}, true, false, 0, "Usage: brimel [-h] [-r] [-d] [--version]"},
        {{"--help"}, true, false, 0, "Usage: brimel "},
        {{}, false, false, 0, ""},
        {{"-r", "-d"}, false, false, 0, ""},
        // Left to the toolkit, which takes its own switches out first and reports what remains.
        {{"--display=:1", "--version"}, false, false, 0, ""},
        {{"-x"}, false, false, 0, ""},
    };
    for (const Case& c : cases)
    {
        std::vector<const char*> arguments = c.arguments;
        arguments.insert(arguments.begin(), "/usr/bin/brimel");
        std::vector<char*> argv;
        for (const char* argument : arguments)
            argv.push_back(const_cast<char*>(argument));
        argv.push_back(nullptr);
        std::optional<CommandLineAnswer> answer =
            AnswerBeforeToolkit(static_cast<int>(arguments.size()), argv.data());
        // The row without arguments holds just the program name, so there is no second element to
        // print.
        std::string shown = arguments.size() > 1 ? arguments[1] : "(none)";
        ASSERT_EQ(answer.has_value(), c.answered) << shown;
        if (!answer)
            continue;
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test; a row may thus give just the first words of a long answer.
        EXPECT_EQ(answer->text.rfind(c.text, 0), 0u) << shown << ": " << answer->text;
        EXPECT_EQ(answer->toStandardError, c.toStandardError) << shown;
        EXPECT_EQ(answer->status, c.status) << shown;
    }
}
} // namespace
