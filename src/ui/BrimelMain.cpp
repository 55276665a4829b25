#include "platform/CoreDumps.h"
#include "platform/SingleInstance.h"
#include "platform/UserDirs.h"
#include "session/CommandLine.h"
#include "ui/app/App.h"

#include <cstdio>
#include <memory>

wxIMPLEMENT_APP_NO_MAIN(App);

namespace
{
// One program per home: a start that finds one running on the same settings folder brings it forward
// and ends, before it has loaded the settings that the running one saves. Null: this start ends with
// `status`.
std::unique_ptr<SingleInstance> ClaimTheHome(int& status)
{
    auto instance =
        std::make_unique<SingleInstance>(SingleInstance::ForFolder(UserDirs::TempDir().utf8_string()));
    const StartVerdict verdict = DecideStart(instance->Result(), instance->OtherPid(), instance->Problem());
    if (!verdict.message.empty())
        std::fputs(verdict.message.c_str(), stderr);
    if (!verdict.run)
    {
        status = verdict.status;
        return nullptr;
    }
    instance->OnActivate(
        []
        {
            if (App* app = RunningApp())
                app->CallAfter([app] { app->ComeForward(); });
        });
    return instance;
}
} // namespace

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
    // A command line the toolkit is to judge (an unknown switch) gets its message, not a hand-over.
    std::unique_ptr<SingleInstance> instance;
    if (CommandLineParses(argc, argv))
    {
        int status = 0;
        instance = ClaimTheHome(status);
        if (!instance)
            return status;
    }
    const int status = wxEntry(argc, argv);
    // The toolkit ends a start stopped by its command-line handling with its own status.
    if (std::optional<int> commandLine = CommandLineExit())
        return *commandLine;
    return status;
}
