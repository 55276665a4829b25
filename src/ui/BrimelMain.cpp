#include "platform/CoreDumps.h"
#include "session/CommandLine.h"
#include "ui/app/App.h"

#include <cstdio>

wxIMPLEMENT_APP_NO_MAIN(App);

// The version and the usage text are answered before the toolkit starts, so they need no display.
int main(int argc, char** argv)
{
    // A core dump would hold the master password and the open vault.
    CoreDumps::Disable();
    if (std::optional<CommandLineAnswer> answer = AnswerBeforeToolkit(argc, argv))
    {
        std::fputs(answer->text.c_str(), answer->toStandardError ? stderr : stdout);
        return answer->status;
    }
    const int status = wxEntry(argc, argv);
    // The toolkit ends a start stopped by its command-line handling with its own status.
    if (std::optional<int> commandLine = CommandLineExit())
        return *commandLine;
    return status;
}
