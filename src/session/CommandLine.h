#pragma once

#include <wx/cmdline.h>

#include <optional>
#include <string>

// The program's command line: "-h"/"--help" shows the usage, "-r"/"--dontrestart" keeps the crash
// handler from restarting the program, "-d"/"--debug" writes the debug log, "--version" prints the
// program's name and version. "-" is the only switch character.

// Declares the switches on the parser.
void DescribeCommandLine(wxCmdLineParser& parser);

// Applies the switches of a parsed command line.
void ApplyCommandLine(const wxCmdLineParser& parser);

// The program's name and version as "--version" prints them: "Korvatin Brimel 2.0.2".
std::string VersionText();

// What the program prints and returns without starting the toolkit.
struct CommandLineAnswer
{
    std::string text;     // with its final line end
    bool toStandardError; // false: help and version were asked for and go to standard output
    int status;           // the process exit status
};

// Answers the switches that need no window before the toolkit starts, so that they also work without
// a display: "--version", and the usage text for "-h"/"--help" on standard output with status 0. Anything
// else, including a command line that does not parse (it may hold switches the toolkit consumes, such as
// "--display"), is left to the toolkit: no answer.
std::optional<CommandLineAnswer> AnswerBeforeToolkit(int argc, char** argv);

// Whether the command line holds only the program's own switches and parses: a start that goes on
// to the windows, as opposed to one whose command line the toolkit is to judge.
bool CommandLineParses(int argc, char** argv);

// The exit status the command line asks for when the toolkit's own handling stopped the start-up:
// 0 after the usage text that was asked for, 2 after a switch it does not know. Nothing otherwise.
void SetCommandLineExit(int status);
std::optional<int> CommandLineExit();

inline constexpr int CommandLineHelpStatus = 0;
inline constexpr int CommandLineUsageErrorStatus = 2;
