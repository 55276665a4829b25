#pragma once

#include <wx/cmdline.h>

// The program's command line: "-h"/"--help" shows the usage, "-r"/"--dontrestart" keeps the crash
// handler from restarting the program, "-d"/"--debug" writes the debug log. "-" is the only switch
// character.

// Declares the switches on the parser.
void DescribeCommandLine(wxCmdLineParser& parser);

// Applies the switches of a parsed command line.
void ApplyCommandLine(const wxCmdLineParser& parser);
