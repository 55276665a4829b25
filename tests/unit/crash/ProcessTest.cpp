/*
 * Checks the process functions against real children, and the core dump switch against what the
 * system reports afterwards. The crash probe serves as an echo here: it logs the arguments it got,
 * so the test can compare them with those it passed.
 */
#include "ProbeRun.h"

#include "platform/CoreDumps.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace
{
TEST(ProcessStart, PassesEveryArgumentAsItIsWithoutAShell)
{
    std::string folder = TestHome::NewFolder("process").utf8_string();
    const std::string log = folder + "/probe.log";
    // A shell would act on each of these signs: run the touch command, replace the two id calls
    // with their output, and set up a pipe.
    const std::string tricky = "two words; touch " + folder + "/pwned $(id) `id` | cat";
    pid_t pid = Process::Start(BRIMEL_CRASH_PROBE, {"probe", tricky, "", "-x"},
                               {"BRIMEL_PROBE_LOG=" + log, "BRIMEL_PROBE_CRASH=", "TMPDIR=" + folder});
    ASSERT_GT(pid, 0);
    Process::Outcome outcome = Process::Wait(pid);

    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.code, 0);
    // The empty argument survives as the second of two neighbouring spaces before "-x".
    EXPECT_EQ(ReadFile(log), "run " + tricky + "  -x\nfinished\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "/pwned"));
}

TEST(ProcessStart, ReportsExitCodesSignalsAndProgramsThatCannotStart)
{
    Process::Outcome failed = Process::Wait(Process::Start("/bin/false", {"false"}));
    EXPECT_TRUE(failed.exited);
    EXPECT_EQ(failed.code, 1);

    pid_t sleeper = Process::Start("/bin/sleep", {"sleep", "30"});
    ASSERT_GT(sleeper, 0);
    ::kill(sleeper, SIGTERM);
    Process::Outcome signalled = Process::Wait(sleeper);
    EXPECT_FALSE(signalled.exited);
    EXPECT_EQ(signalled.signal, SIGTERM);

    // A program that cannot be started is reported by Start itself, so there is no process to wait
    // for.
    EXPECT_EQ(Process::Start("/nonexistent/program", {"program"}), -1);
    EXPECT_FALSE(Process::ExecutablePath().empty());
}
// In a child of its own, so that the test program keeps its limits.
TEST(CoreDumps, AreTurnedOffForTheWholeProcess)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const bool done = CoreDumps::Disable();
        rlimit limit{};
        ::getrlimit(RLIMIT_CORE, &limit);
        // The hard limit must be zero too, otherwise the process could raise the soft one again.
        const bool off = limit.rlim_cur == 0 && limit.rlim_max == 0 && ::prctl(PR_GET_DUMPABLE) == 0;
        ::_exit(done && off ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
} // namespace
