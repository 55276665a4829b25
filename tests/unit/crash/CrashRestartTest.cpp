// Crashes a real process on purpose and follows what happens: the dump, the fresh start with "-r",
// the message, the "info" report, and no third start.
#include "ProbeRun.h"

#include <gtest/gtest.h>

#include "support/TestHome.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace
{
// The probe logs a line feed as a backslash and an "n", hence the doubled backslashes. The text
// stops right before the dump's path, which each test appends because the folder differs from run
// to run.
const std::string RestartMessage = "An Internal Error Occurred|We are sorry, an internal error occurred.\\n"
                                   "Click OK to restart Korvatin.\\n\\nFor assistance, please email the "
                                   "following file to support@korvatin.com:\\n";
const std::string ClosingMessage = "An Internal Error Occurred|We are sorry, an internal error occurred.\\n"
                                   "Click OK to close Korvatin Mirelo.";
// The number in front of an entry is left out, so the same text can be searched for wherever the
// entry stands in the buffer.
const std::string ErrorEntry = "_KVMSG_error_KVMSG_probe error before the crash_KVMSG_";
const std::string WarningEntry = "_KVMSG_warning_KVMSG_probe warning \xc3\xbc"
                                 "ber caf\xc3\xa9_KVMSG_";

// The search moves on by one character after each find, so overlapping occurrences would count
// too.
int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// One way to crash: the value for the probe's crash variable and a piece of text that must occur
// exactly once in the dump.
struct CrashKind
{
    const char* mode;
    const char* dumpLine; // how the dump names the cause
};

class CrashRestart : public testing::TestWithParam<CrashKind>
{
  protected:
    // A new server for every case, so the reports counted below belong to this crash alone.
    ReportServer m_server;
};

TEST_P(CrashRestart, DumpsRestartsOnceWithDashRAndReportsTheBuffer)
{
    ProbeRun run = RunProbe(GetParam().mode, m_server.Address());

    EXPECT_TRUE(run.outcome.exited) << "ended by signal " << run.outcome.signal << "\n" << run.errors;
    EXPECT_EQ(run.outcome.code, 0);
    // The fresh start gets "-r", which the probe also takes as the sign not to crash again in a
    // "-once" mode. So the second run is the one that logs "finished".
    EXPECT_EQ(run.runs, (std::vector<std::string>{"run", "run -r"}));
    EXPECT_TRUE(run.finished);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0], RestartMessage + run.DumpPath());

    struct stat status
    {
    };
    // lstat describes the name itself, so a symbolic link in the dump's place would fail the
    // regular file check instead of being followed.
    ASSERT_EQ(::lstat(run.DumpPath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // The dump holds the program's diagnostics and memory map, so only its owner may read or write
    // it.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    const std::string dump = ReadFile(run.DumpPath());
    EXPECT_EQ(CountOf(dump, GetParam().dumpLine), 1) << dump.substr(0, 400);
    EXPECT_NE(dump.find(ErrorEntry), std::string::npos);
    EXPECT_NE(dump.find(WarningEntry), std::string::npos);
    EXPECT_NE(dump.find("\nthread: "), std::string::npos);
    EXPECT_NE(dump.find("\nbacktrace:\n"), std::string::npos);
    EXPECT_NE(dump.find("[stack]"), std::string::npos) << "memory map missing";
    // This closing line shows that the dump was written to its end, and the next check that no
    // ".tmp" file stays beside it.
    EXPECT_NE(dump.find("\nend of dump\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(run.DumpPath() + ".tmp"));

    std::vector<ReportServer::Received> reports = m_server.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].command, "info");
    // rfind with position 0 matches only at the start, so the report must open with entry 0, the
    // error, with nothing before it.
    EXPECT_EQ(reports[0].data.rfind("0" + ErrorEntry, 0), 0u) << reports[0].data;
    EXPECT_NE(reports[0].data.find(WarningEntry), std::string::npos);
    // The restarted run's own entries stay in its own buffer.
    EXPECT_EQ(CountOf(reports[0].data, "probe error before the crash"), 1);
}

// The address 0x10 is the 16 that the probe's Fault writes to. The overflow case names no address,
// because where the stack ends differs from run to run. In the threads case two threads fault at
// nearly the same moment, and there must still be one dump, one restart and one report.
INSTANTIATE_TEST_SUITE_P(Causes, CrashRestart,
                         testing::Values(CrashKind{"segv-once", "signal: 11 SIGSEGV\naddress: 0x10\n"},
                                         CrashKind{"abort-once", "signal: 6 SIGABRT\n"},
                                         CrashKind{"throw-once", "reason: uncaught exception of type "},
                                         CrashKind{"threads-once", "signal: 11 SIGSEGV\naddress: 0x10\n"},
                                         CrashKind{"overflow-once", "signal: 11 SIGSEGV\n"}),
                         [](const testing::TestParamInfo<CrashKind>& kind)
                         {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "segv-once" becomes "segv".
                             std::string name = kind.param.mode;
                             return name.substr(0, name.find('-'));
                         });

TEST(CrashRestartOnce, ACrashOfTheRestartedProgramReportsAndClosesWithoutAThirdStart)
{
    ReportServer server;
    // With "-always" the restarted run crashes too, but only after its follow-up step has shown
    // the restart message and sent the first report. The second crash adds the closing message and
    // a second report, without a further "run" line.
    ProbeRun run = RunProbe("segv-always", server.Address());

    EXPECT_TRUE(run.outcome.exited);
    EXPECT_EQ(run.outcome.code, 0);
    EXPECT_EQ(run.runs, (std::vector<std::string>{"run", "run -r"}));
    // Both runs crash before the probe's last line.
    EXPECT_FALSE(run.finished);
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_EQ(run.messages[0], RestartMessage + run.DumpPath());
    EXPECT_EQ(run.messages[1], ClosingMessage);
    std::vector<ReportServer::Received> reports = server.Reports();
    ASSERT_EQ(reports.size(), 2u);
    for (const ReportServer::Received& report : reports)
    {
        EXPECT_EQ(report.command, "info");
        // One error entry in each report shows that the second does not carry the first run's
        // entries again.
        EXPECT_EQ(CountOf(report.data, ErrorEntry), 1);
    }
}

// Each start crashes again before it can report: the restarted start hands over to one that only
// reports, and that one, crashing too, ends the chain instead of starting yet another process.
TEST(CrashRestartOnce, ACrashInEveryStartUpEndsAfterTheClosingStart)
{
    ReportServer server;
    ProbeRun run = RunProbe("startup-always", server.Address());

    EXPECT_TRUE(run.outcome.exited);
    EXPECT_EQ(run.outcome.code, 0);
    // This fault comes before the follow-up step and before the "run" line is logged, so the log
    // stays empty and standard error is the only place left for the message.
    EXPECT_TRUE(run.runs.empty());
    EXPECT_TRUE(run.messages.empty());
    EXPECT_NE(run.errors.find("We are sorry, an internal error occurred."), std::string::npos) << run.errors;
    // Every start appends its standard error to the same file, so a count of one means that a
    // single process in the whole chain printed the message.
    EXPECT_EQ(CountOf(run.errors, "We are sorry"), 1) << run.errors;
    EXPECT_NE(ReadFile(run.DumpPath()).find("signal: 11 SIGSEGV"), std::string::npos);
}

TEST(CrashRestartOnce, StartedWithTheLongSwitchACrashClosesAtOnce)
{
    ReportServer server;
    // The probe answers this switch with SetRestart(false), so the first crash already leads to
    // closing, while the report is still sent.
    ProbeRun run = RunProbe("segv-always", server.Address(), {"--dontrestart"});

    EXPECT_EQ(run.outcome.code, 0);
    EXPECT_EQ(run.runs, (std::vector<std::string>{"run --dontrestart"}));
    EXPECT_EQ(run.messages, (std::vector<std::string>{ClosingMessage}));
    EXPECT_EQ(server.Reports().size(), 1u);
}

TEST(CrashDump, ALinkAtTheDumpsNameIsReplacedNotFollowed)
{
    ReportServer server;
    std::string folder = TestHome::NewFolder("linked").utf8_string();
    const std::string victim = folder + "/victim.txt";
    {
        std::ofstream(victim) << "keep me";
    }
    std::filesystem::create_symlink(victim, folder + "/kv.dmp");

    // The prepared folder becomes the probe's TMPDIR, so the link already occupies the name the
    // dump will get. Writing through it would destroy the victim's text.
    ProbeRun run = RunProbe("segv-once", server.Address(), {}, {}, folder);

    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(run.DumpPath()));
    EXPECT_NE(ReadFile(run.DumpPath()).find(ErrorEntry), std::string::npos);
    EXPECT_EQ(server.Reports().size(), 1u);
}

TEST(CrashDump, WhenNoFreshProcessCanStartTheCrashEndsWithTheMessageOnStandardError)
{
    ReportServer server;
    // The handler is told to start a program that does not exist, so the crash is handled but no
    // new process can take over.
    ProbeRun run = RunProbe("segv-once", server.Address(), {}, {"BRIMEL_PROBE_EXEC=/nonexistent/brimel"});

    EXPECT_TRUE(run.outcome.exited);
    EXPECT_EQ(run.outcome.code, 0);
    EXPECT_EQ(run.runs.size(), 1u);
    EXPECT_NE(run.errors.find("We are sorry, Korvatin could not be restarted."), std::string::npos)
        << run.errors;
    EXPECT_NE(ReadFile(run.DumpPath()).find(ErrorEntry), std::string::npos);
    // Nothing is sent yet, since the fresh process would have done that. The dump stays in the
    // folder and keeps the diagnostics for a later start.
    EXPECT_TRUE(server.Reports().empty());

    // The next ordinary start tells the user and sends the report in its place, once.
    std::filesystem::remove(run.folder + "/probe.log");
    // The same folder is used again so that this start finds the dump left there. The log was
    // removed first because the probe appends to it, and the old "run" line would be read again.
    ProbeRun next = RunProbe("", server.Address(), {}, {}, run.folder);
    EXPECT_EQ(next.outcome.code, 0);
    EXPECT_TRUE(next.finished);
    ASSERT_EQ(next.messages.size(), 1u);
    EXPECT_EQ(next.messages[0].rfind("An Internal Error Occurred|We are sorry, Korvatin closed after an "
                                     "internal error and could not be restarted.",
                                     0),
              0u)
        << next.messages[0];
    EXPECT_NE(next.messages[0].find(run.DumpPath()), std::string::npos);
    // The server is the same one as for the crashed run, which sent nothing, so this single report
    // comes from the second start.
    ASSERT_EQ(server.Reports().size(), 1u);
    EXPECT_NE(server.Reports()[0].data.find("probe error before the crash"), std::string::npos);
    std::filesystem::remove(run.folder + "/probe.log");
    // A third start in the same folder must stay silent, and the server's total must not grow: a
    // dump is reported once.
    ProbeRun third = RunProbe("", server.Address(), {}, {}, run.folder);
    EXPECT_TRUE(third.messages.empty());
    EXPECT_EQ(server.Reports().size(), 1u);
}

// The baseline for the other tests: an empty crash mode has no dash, so the probe skips the crash
// and nothing of the handler may show.
TEST(CrashProbe, WithoutTheCrashSwitchTheProbeRunsNormally)
{
    ReportServer server;
    ProbeRun run = RunProbe("", server.Address());

    EXPECT_EQ(run.outcome.code, 0);
    EXPECT_EQ(run.runs, (std::vector<std::string>{"run"}));
    EXPECT_TRUE(run.finished);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(run.DumpPath()));
    EXPECT_TRUE(server.Reports().empty());
}
} // namespace
