#include "session/CommandLine.h"

#include "ground/Diagnostics.h"
#include "session/CrashHandler.h"

#include <wx/intl.h>
#include <wx/msgout.h>

namespace
{
std::optional<int>& RecordedExit()
{
    static std::optional<int> status;
    return status;
}

// Keeps the parser's messages instead of writing them, while the answer is worked out.
class MessageDiscard : public wxMessageOutput
{
  protected:
    void Output(const wxString&) override {}
};

// Parses with the program's own switches, quietly: without an application object the parser has
// nowhere to write its complaints; they are not wanted here anyway, as the toolkit parses the same
// command line again and reports them.
int ParseQuietly(wxCmdLineParser& parser)
{
    MessageDiscard discard;
    wxMessageOutput* previous = wxMessageOutput::Set(&discard);
    DescribeCommandLine(parser);
    const int result = parser.Parse(false);
    wxMessageOutput::Set(previous);
    return result;
}
} // namespace

void DescribeCommandLine(wxCmdLineParser& parser)
{
    static const wxCmdLineEntryDesc switches[] = {
        {wxCMD_LINE_SWITCH, "h", "help", wxTRANSLATE("displays help on the command line parameters"),
         wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
        {wxCMD_LINE_SWITCH, "r", "dontrestart", wxTRANSLATE("If we crash, dont restart"), wxCMD_LINE_VAL_NONE,
         0},
        {wxCMD_LINE_SWITCH, "d", "debug", wxTRANSLATE("Writes kvdebug.txt for korvatin to examine an issue"),
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_SWITCH, nullptr, "version", wxTRANSLATE("prints the program's name and version"),
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
    };
    parser.SetDesc(switches);
    parser.SetSwitchChars("-");
}

void ApplyCommandLine(const wxCmdLineParser& parser)
{
    if (parser.Found("d"))
        Diagnostics::SetDebugLog(true);
    if (parser.Found("r"))
        CrashHandler::SetRestart(false);
}

std::string VersionText()
{
    return std::string("Korvatin Brimel ") + BRIMEL_VERSION;
}

std::optional<CommandLineAnswer> AnswerBeforeToolkit(int argc, char** argv)
{
    wxCmdLineParser parser(argc, argv);
    const int result = ParseQuietly(parser);
    if (result == -1)
        return CommandLineAnswer{parser.GetUsageString().utf8_string(), false, CommandLineHelpStatus};
    if (result == 0 && parser.Found("version"))
        return CommandLineAnswer{VersionText() + "\n", false, 0};
    return std::nullopt;
}

bool CommandLineParses(int argc, char** argv)
{
    wxCmdLineParser parser(argc, argv);
    return ParseQuietly(parser) == 0;
}

void SetCommandLineExit(int status)
{
    RecordedExit() = status;
}

std::optional<int> CommandLineExit()
{
    return RecordedExit();
}
