/*
 * Checks that one settings folder has one running holder, by starting the probe program as real
 * processes and reading the outcome line each prints. The fixture makes fresh folders and sets the
 * environment before a probe starts, and each of its tests runs twice: over a private session bus
 * and without a bus, where a socket takes over. A start that gets the claim keeps running, so
 * later starts in the same test have something to meet, kill or stop. The last tests need no probe
 * and call the key, bus name and verdict functions directly.
 */
#include "platform/SingleInstance.h"
#include "support/PrivateBus.h"
#include "support/ProgramRunner.h"
#include "support/TestHome.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using Outcome = SingleInstance::Outcome;

// One start of the probe: its outcome line read, the process still running when it holds the claim.
struct Start
{
    // Owns the probe process, so a test keeps its Start for as long as it needs the process's pid,
    // output or exit code.
    std::unique_ptr<ProgramRunner> program;
    std::string outcome; // "first", "handed-over", "unanswered", "unclaimed"
    std::string channel; // "bus", "socket", "none"
    // Stays 0 when the line holds no number in third place.
    long otherPid = 0;
    // The whole line, used as the failure message because it also ends with the probe's own
    // description of a problem.
    std::string line;
};

// Returns once the probe has printed its outcome, so starts made through here follow one another.
// The 30 seconds allowed for the line exceed the deadlines used here, which leaves a start time to
// give up and say so. Of "handed-over socket 4242 ..." the first three words are parsed and the
// rest stays in `line`.
Start StartProbe(const std::string& folder, int deadlineMilliseconds = 5000)
{
    Start start;
    start.program = std::make_unique<ProgramRunner>(
        std::vector<std::string>{PROBE_PROGRAM, folder, std::to_string(deadlineMilliseconds)});
    start.line = start.program->FirstLine(std::chrono::seconds(30));
    std::istringstream words(start.line);
    words >> start.outcome >> start.channel >> start.otherPid;
    return start;
}

// Asks about the directory entry itself: a socket file counts although it cannot be opened like a
// regular file, and a symbolic link is not followed.
bool Exists(const std::string& path)
{
    struct stat status = {};
    return ::lstat(path.c_str(), &status) == 0;
}

enum class Channel
{
    SessionBus,
    NoBus,
};

class SingleInstanceTest : public testing::TestWithParam<Channel>
{
  protected:
    // Both folders are new for each test, so no claim or socket file of an earlier test can be
    // met.
    void SetUp() override
    {
        m_folder = TestHome::NewFolder("settings").ToStdString();
        m_runtime = TestHome::NewFolder("runtime").ToStdString();
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        m_bus = PrivateBus::InUseOrNone(GetParam() == Channel::SessionBus, m_runtime);
        // Without a bus the left side is already true, so m_bus is not dereferenced.
        ASSERT_TRUE(GetParam() != Channel::SessionBus || m_bus->Started());
    }

    // The variables belong to the whole test process and would otherwise carry over into the next
    // test.
    void TearDown() override
    {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    std::string Expected() const { return GetParam() == Channel::SessionBus ? "bus" : "socket"; }
    // Has to match the name the program gives its socket; the key in it keeps the sockets of
    // different settings folders apart in one runtime folder.
    std::string SocketPath() const { return m_runtime + "/brimel-" + InstanceKey(m_folder) + ".socket"; }

    std::string m_folder;
    std::string m_runtime;
    std::unique_ptr<PrivateBus> m_bus;
};

TEST_P(SingleInstanceTest, TheSecondStartBringsTheFirstForwardAndEnds)
{
    Start first = StartProbe(m_folder);
    ASSERT_EQ(first.outcome, "first") << first.line;
    EXPECT_EQ(first.channel, Expected());
    Start second = StartProbe(m_folder);
    EXPECT_EQ(second.outcome, "handed-over") << second.line;
    // The pid comes from the second probe's line, so this proves that it found the actual holder.
    EXPECT_EQ(second.otherPid, first.program->Pid());
    EXPECT_EQ(second.program->Finish(std::chrono::seconds(30)), 0);
    // The holder prints this from its main loop, possibly after the second start has ended, hence
    // the wait.
    EXPECT_TRUE(first.program->WaitForOutput("activated\n", std::chrono::seconds(30)));
}

TEST_P(SingleInstanceTest, AnotherSettingsFolderIsAClaimOfItsOwn)
{
    Start first = StartProbe(m_folder);
    ASSERT_EQ(first.outcome, "first") << first.line;
    // The runtime folder and the bus are the same for both starts; only the settings folder
    // differs.
    Start other = StartProbe(TestHome::NewFolder("other").ToStdString());
    EXPECT_EQ(other.outcome, "first") << other.line;
}

// The kernel frees the name and the lock of a killed holder; its socket file stays behind and the
// next start replaces it.
TEST_P(SingleInstanceTest, AStartAfterTheHolderWasKilledClaimsAgain)
{
    Start first = StartProbe(m_folder);
    ASSERT_EQ(first.outcome, "first") << first.line;
    // SIGKILL cannot be caught, so the holder gets no chance to tidy up.
    first.program->Stop(SIGKILL, std::chrono::seconds(30));
    if (GetParam() == Channel::NoBus)
    {
        // Makes sure that the next start really meets a leftover file.
        EXPECT_TRUE(Exists(SocketPath())) << "the killed holder's socket file should still be there";
    }
    Start next = StartProbe(m_folder);
    EXPECT_EQ(next.outcome, "first") << next.line;
    // A third start shows that the renewed claim can be reached, not merely that it was reported.
    Start later = StartProbe(m_folder);
    EXPECT_EQ(later.outcome, "handed-over") << later.line;
    EXPECT_EQ(later.otherPid, next.program->Pid());
}

// A holder that hangs costs a later start its deadline, not forever; then it says so and goes on.
TEST_P(SingleInstanceTest, AHungHolderIsGivenUpAtTheDeadline)
{
    Start first = StartProbe(m_folder);
    ASSERT_EQ(first.outcome, "first") << first.line;
    // A stopped process keeps its name, lock and socket but cannot reply, which is what a hang
    // looks like from outside.
    ASSERT_EQ(::kill(first.program->Pid(), SIGSTOP), 0);
    Start second = StartProbe(m_folder, 1000);
    EXPECT_EQ(second.outcome, "unanswered") << second.line;
    EXPECT_EQ(second.program->Finish(std::chrono::seconds(30)), 0);
    ::kill(first.program->Pid(), SIGCONT);
}

// Starts at the same moment: exactly one holds the claim, every other is handed over to it.
TEST_P(SingleInstanceTest, OfManyStartsAtOnceOneHoldsTheClaim)
{
    // All eight are started before any line is read; StartProbe would wait for each in turn and
    // remove the race.
    std::vector<std::unique_ptr<ProgramRunner>> programs;
    for (int i = 0; i < 8; ++i)
        programs.push_back(
            std::make_unique<ProgramRunner>(std::vector<std::string>{PROBE_PROGRAM, m_folder, "10000"}));
    int first = 0;
    int handedOver = 0;
    long holder = 0;
    // A handed-over start may be read before the holder is known, so the pids are collected and
    // compared after the loop.
    std::vector<long> askedFor;
    for (auto& program : programs)
    {
        std::istringstream words(program->FirstLine(std::chrono::seconds(30)));
        std::string outcome, channel;
        long pid = 0;
        words >> outcome >> channel >> pid;
        if (outcome == "first")
        {
            ++first;
            holder = program->Pid();
        }
        else if (outcome == "handed-over")
        {
            ++handedOver;
            askedFor.push_back(pid);
        }
    }
    EXPECT_EQ(first, 1);
    // With 1 + 7 = 8, no start may end as unanswered or unclaimed.
    EXPECT_EQ(handedOver, 7);
    for (long pid : askedFor)
        EXPECT_EQ(pid, holder);
}

// The generator names the runs by channel instead of by index in the test output.
INSTANTIATE_TEST_SUITE_P(Channels, SingleInstanceTest, testing::Values(Channel::SessionBus, Channel::NoBus),
                         [](const testing::TestParamInfo<Channel>& channel)
                         { return channel.param == Channel::SessionBus ? "SessionBus" : "NoBus"; });

// Without a runtime folder the lock and the socket go into the settings folder itself.
TEST(SingleInstanceFolderTest, WithoutARuntimeFolderTheSocketLivesInTheSettingsFolder)
{
    // The bus address below names a socket that does not exist, so connecting fails; with the
    // variable merely unset, GLib would look for a session bus by itself.
    const std::string folder = TestHome::NewFolder("settings").ToStdString();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder + "/no-bus-here").c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    Start first = StartProbe(folder);
    EXPECT_EQ(first.outcome, "first") << first.line;
    EXPECT_EQ(first.channel, "socket");
    EXPECT_TRUE(Exists(folder + "/brimel-" + InstanceKey(folder) + ".socket"));
    Start second = StartProbe(folder);
    EXPECT_EQ(second.outcome, "handed-over") << second.line;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST(SingleInstanceKeyTest, OneFolderOneKeyWhateverPathLeadsThere)
{
    const std::string folder = TestHome::NewFolder("keyed").ToStdString();
    // The link and the trailing slash are two other spellings of the same folder, and the key must
    // not change with either.
    const std::string link = TestHome::Root().ToStdString() + "/keyed-link";
    ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
    EXPECT_EQ(InstanceKey(folder), InstanceKey(link));
    EXPECT_EQ(InstanceKey(folder), InstanceKey(folder + "/"));
    // The same label is asked for again, and the test relies on NewFolder making a different
    // folder each time.
    EXPECT_NE(InstanceKey(folder), InstanceKey(TestHome::NewFolder("keyed").ToStdString()));
    EXPECT_EQ(InstanceKey(folder).size(), 16u);
    const std::string name = InstanceBusName(folder);
    // g_dbus_is_name also accepts unique names such as ":1.42", which a program cannot request, so
    // these are ruled out separately.
    EXPECT_TRUE(g_dbus_is_name(name.c_str()) && !g_dbus_is_unique_name(name.c_str())) << name;
}

TEST(StartVerdictTest, OnlyAHandOverEndsTheStart)
{
    struct Case
    {
        Outcome outcome;
        bool run;
        const char* says; // part of the message; empty: no message
    };
    // Each case gets the same pid and reason, 42 and "no reply"; the expected texts show which of
    // the two must appear in the message.
    const Case cases[] = {
        {Outcome::First, true, ""},
        {Outcome::HandedOver, false, "handed over to the Brimel already running (process 42)"},
        {Outcome::Unanswered, true, "did not answer (no reply); starting anyway"},
        {Outcome::Unclaimed, true, "(no reply); starting anyway"},
    };
    for (const Case& c : cases)
    {
        const StartVerdict verdict = DecideStart(c.outcome, 42, "no reply");
        EXPECT_EQ(verdict.run, c.run) << c.says;
        EXPECT_EQ(verdict.status, 0) << c.says;
        // Needs a branch of its own, since searching for an empty text succeeds in any message.
        if (*c.says == '\0')
        {
            EXPECT_EQ(verdict.message, "");
        }
        else
        {
            EXPECT_NE(verdict.message.find(c.says), std::string::npos) << verdict.message;
        }
        EXPECT_TRUE(verdict.message.empty() || verdict.message.back() == '\n');
    }
}
} // namespace
