#include "app/App.h"
#include "app/CommandLine.h"

#include <cstdio>

wxIMPLEMENT_APP_NO_MAIN(App);

// The version and the usage text are answered before the toolkit starts, so they need no display.
int main(int argc, char** argv)
{
    if (std::optional<CommandLineAnswer> answer = AnswerBeforeToolkit(argc, argv))
    {
        std::fputs(answer->text.c_str(), answer->toStandardError ? stderr : stdout);
        return answer->status;
    }
    return wxEntry(argc, argv);
}
