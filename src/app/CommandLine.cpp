/*
 * Declares the switches for wxWidgets' parser and turns those found into settings; the parse has
 * to happen between the two calls.
 */
#include "app/CommandLine.h"

#include "app/CrashHandler.h"
#include "app/Diagnostics.h"

#include <wx/intl.h>

void DescribeCommandLine(wxCmdLineParser& parser)
{
    // wxTRANSLATE only marks the texts for the catalogue and leaves the translation to wxWidgets.
    // The wxCMD_LINE_NONE row ends the table, whose length is not passed.
    static const wxCmdLineEntryDesc switches[] = {
        {wxCMD_LINE_SWITCH, "h", "help", wxTRANSLATE("displays help on the command line parameters"),
         wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
        {wxCMD_LINE_SWITCH, "r", "dontrestart", wxTRANSLATE("If we crash, dont restart"), wxCMD_LINE_VAL_NONE,
         0},
        {wxCMD_LINE_SWITCH, "d", "debug", wxTRANSLATE("Writes kvdebug.txt for korvatin to examine an issue"),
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
