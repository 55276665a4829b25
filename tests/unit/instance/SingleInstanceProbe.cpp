// A start of the program reduced to its claim: claims the settings folder given as the first argument
// (the deadline in milliseconds as the second), prints one line with the outcome, and when it holds
// the claim runs the GLib main loop, printing "activated" each time a later start asks, until killed.
#include "platform/SingleInstance.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    SingleInstance::Options options = SingleInstance::ForFolder(argv[1]);
    if (argc > 2)
        options.deadline = std::chrono::milliseconds(std::atoi(argv[2]));
    SingleInstance instance(options);
    static const char* const outcomes[] = {"first", "handed-over", "unanswered", "unclaimed"};
    static const char* const channels[] = {"none", "bus", "socket"};
    std::printf("%s %s %ld %s\n", outcomes[static_cast<int>(instance.Result())],
                channels[static_cast<int>(instance.Via())], instance.OtherPid(), instance.Problem().c_str());
    std::fflush(stdout);
    if (instance.Result() != SingleInstance::Outcome::First)
        return 0;
    instance.OnActivate(
        []
        {
            std::puts("activated");
            std::fflush(stdout);
        });
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
