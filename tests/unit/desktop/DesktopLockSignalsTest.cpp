#include "platform/DesktopLockSignals.h"
#include "support/BusPeer.h"
#include "support/FakeLogind.h"
#include "support/PrivateBus.h"
#include "support/TestHome.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using Reason = DesktopLockSignals::Reason;

static void PrintTo(Reason reason, std::ostream* out)
{
    static const char* const names[] = {"SessionLock", "Sleep", "ScreenSaver"};
    *out << names[static_cast<int>(reason)];
}

namespace
{
using Reasons = std::vector<Reason>;

const char* const ScreenSaverName = "org.freedesktop.ScreenSaver";
const char* const ScreenSaverPath = "/org/freedesktop/ScreenSaver";
const char* const LogindSessionInterface = "org.freedesktop.login1.Session";
const char* const LogindManagerInterface = "org.freedesktop.login1.Manager";
const char* const OtherSessionPath = "/org/freedesktop/login1/session/_32";

// Runs the main context until `done` holds; false after a generous deadline, so that a broken test
// fails instead of hanging.
bool PumpUntil(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    }
    return true;
}

// Dispatches everything already queued on the main context.
void Drain()
{
    while (g_main_context_iteration(nullptr, FALSE))
    {
    }
}

bool EmitActiveChanged(BusPeer& peer, GVariant* parameters, const std::string& destination = {})
{
    return peer.Emit(ScreenSaverPath, ScreenSaverName, "ActiveChanged", parameters, destination);
}

Reasons Sorted(Reasons reasons)
{
    std::sort(reasons.begin(), reasons.end());
    return reasons;
}

// One private bus plays both the system and the session bus. On it: a stand-in logind, a screen
// saver, and an impostor connection that owns neither name.
class DesktopLockSignalsTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // A GLib warning or a failed check (a signal's arguments read as the wrong type) ends the test.
        g_log_set_always_fatal(
            static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
        ASSERT_TRUE(m_bus.Started());
        m_bus.UseForSessionAndSystem();
    }

    void StartLogind(FakeLogind::Options options = {})
    {
        m_logind = std::make_unique<FakeLogind>(m_bus.Address(), std::move(options));
        ASSERT_TRUE(m_logind->Ready());
    }

    void StartScreenSaver()
    {
        m_screenSaver = std::make_unique<BusPeer>(m_bus.Address());
        ASSERT_TRUE(m_screenSaver->Own(ScreenSaverName));
    }

    // Starts the watcher and runs the main context until it has connected and asked what it asks.
    void StartWatcher()
    {
        m_watcher = std::make_unique<DesktopLockSignals>(
            [this](Reason reason)
            {
                m_received.push_back(reason);
                if (m_then)
                    m_then(reason);
            });
        ASSERT_TRUE(PumpUntil([&] { return !m_watcher->Starting(); }));
    }

    void StartDesktop()
    {
        ASSERT_NO_FATAL_FAILURE(StartLogind());
        ASSERT_NO_FATAL_FAILURE(StartScreenSaver());
        ASSERT_NO_FATAL_FAILURE(StartWatcher());
        ASSERT_TRUE(m_watcher->Watching(Reason::SessionLock));
        ASSERT_TRUE(m_watcher->Watching(Reason::Sleep));
        ASSERT_TRUE(m_watcher->Watching(Reason::ScreenSaver));
    }

    // Once every connection has taken in what `peer` sent and the main context is drained, every
    // callback those signals cause has run: what has not arrived by then never will.
    static void Settle(const BusPeer& peer)
    {
        peer.Sync();
        Drain();
    }

    PrivateBus m_bus;
    std::unique_ptr<FakeLogind> m_logind;
    std::unique_ptr<BusPeer> m_screenSaver;
    std::unique_ptr<DesktopLockSignals> m_watcher;
    std::function<void(Reason)> m_then;
    Reasons m_received;
};

struct Desktop
{
    FakeLogind& logind;
    BusPeer& screenSaver;
    BusPeer& impostor;
};

struct SignalCase
{
    const char* name;
    std::function<void(Desktop&)> emit;
    Reasons expected;
};

void PrintTo(const SignalCase& signalCase, std::ostream* out)
{
    *out << signalCase.name;
}

const SignalCase SignalCases[] = {
    {"LockOfOurSession", [](Desktop& d) { d.logind.EmitLock(); }, {Reason::SessionLock}},
    {"LockOfAnotherSession", [](Desktop& d) { d.logind.EmitLock(OtherSessionPath); }, {}},
    {"SleepBegins", [](Desktop& d) { d.logind.EmitPrepareForSleep(true); }, {Reason::Sleep}},
    {"SleepEnds", [](Desktop& d) { d.logind.EmitPrepareForSleep(false); }, {}},
    {"ScreenSaverStarts",
     [](Desktop& d) { EmitActiveChanged(d.screenSaver, g_variant_new("(b)", TRUE)); },
     {Reason::ScreenSaver}},
    {"ScreenSaverStops",
     [](Desktop& d) { EmitActiveChanged(d.screenSaver, g_variant_new("(b)", FALSE)); },
     {}},
    {"EachSourceOnce",
     [](Desktop& d)
     {
         d.logind.EmitLock();
         d.logind.EmitPrepareForSleep(true);
         EmitActiveChanged(d.screenSaver, g_variant_new("(b)", TRUE));
     },
     {Reason::SessionLock, Reason::Sleep, Reason::ScreenSaver}},
    // The same signals from a connection that owns neither name, to everyone and to each connection
    // directly, which the bus's routing alone would not stop.
    {"SentByAConnectionWithoutTheName",
     [](Desktop& d)
     {
         std::vector<std::string> destinations = d.impostor.Others();
         destinations.emplace_back();
         for (const std::string& to : destinations)
         {
             d.impostor.Emit(d.logind.SessionPath(), LogindSessionInterface, "Lock", nullptr, to);
             d.impostor.Emit(FakeLogind::ManagerPath, LogindManagerInterface, "PrepareForSleep",
                             g_variant_new("(b)", TRUE), to);
             EmitActiveChanged(d.impostor, g_variant_new("(b)", TRUE), to);
         }
     },
     {}},
    {"WrongArgumentTypes",
     [](Desktop& d)
     {
         for (GVariant* wrong : {g_variant_new("(s)", "true"), g_variant_new("(i)", 1), g_variant_new("()"),
                                 g_variant_new("(bb)", TRUE, TRUE)})
             d.logind.Peer().Emit(FakeLogind::ManagerPath, LogindManagerInterface, "PrepareForSleep", wrong);
         for (GVariant* wrong : {g_variant_new("(s)", "true"), g_variant_new("(u)", 1u), g_variant_new("()")})
             EmitActiveChanged(d.screenSaver, wrong);
     },
     {}},
};

class DesktopSignalTest : public DesktopLockSignalsTest, public testing::WithParamInterface<SignalCase>
{
};
} // namespace

TEST_P(DesktopSignalTest, LocksOnlyForTheOwnersLockSignals)
{
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    BusPeer impostor(m_bus.Address());
    Desktop desktop{*m_logind, *m_screenSaver, impostor};
    GetParam().emit(desktop);
    for (const BusPeer* peer : {&m_logind->Peer(), m_screenSaver.get(), &impostor})
        Settle(*peer);
    EXPECT_EQ(Sorted(m_received), Sorted(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Signals, DesktopSignalTest, testing::ValuesIn(SignalCases),
                         [](const testing::TestParamInfo<SignalCase>& param) { return param.param.name; });

TEST_F(DesktopLockSignalsTest, WithoutAnyBusNothingIsWatched)
{
    const std::string missing = "unix:path=" + TestHome::NewFolder("nobus").ToStdString() + "/missing";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", missing.c_str(), 1);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", missing.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(StartWatcher());
    EXPECT_FALSE(m_watcher->Watching(Reason::SessionLock));
    EXPECT_FALSE(m_watcher->Watching(Reason::Sleep));
    EXPECT_FALSE(m_watcher->Watching(Reason::ScreenSaver));
}

// Without logind there is no session to follow; a logind that comes later still sends the sleep
// signal, but its Lock is not for a session we know.
TEST_F(DesktopLockSignalsTest, WithoutLogindOnlySleepAndTheScreenSaverAreWatched)
{
    ASSERT_NO_FATAL_FAILURE(StartScreenSaver());
    ASSERT_NO_FATAL_FAILURE(StartWatcher());
    EXPECT_FALSE(m_watcher->Watching(Reason::SessionLock));
    EXPECT_TRUE(m_watcher->Watching(Reason::Sleep));
    EXPECT_TRUE(m_watcher->Watching(Reason::ScreenSaver));

    ASSERT_NO_FATAL_FAILURE(StartLogind());
    m_logind->EmitLock();
    m_logind->EmitPrepareForSleep(true);
    Settle(m_logind->Peer());
    EXPECT_EQ(m_received, Reasons{Reason::Sleep});
}

TEST_F(DesktopLockSignalsTest, SessionFoundThroughItsIdWhenTheProcessIsNotKnown)
{
    FakeLogind::Options options;
    options.answerByProcess = false;
    options.sessionId = "c7";
    ::setenv("XDG_SESSION_ID", "c7", 1);
    ASSERT_NO_FATAL_FAILURE(StartLogind(options));
    ASSERT_NO_FATAL_FAILURE(StartWatcher());
    EXPECT_EQ(m_logind->SessionQueries(), 2);
    ASSERT_TRUE(m_watcher->Watching(Reason::SessionLock));

    m_logind->EmitLock();
    Settle(m_logind->Peer());
    EXPECT_EQ(m_received, Reasons{Reason::SessionLock});
}

TEST_F(DesktopLockSignalsTest, NoCallbackAfterDestructionEvenForSignalsAlreadyReceived)
{
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    const auto emitAll = [&]
    {
        m_logind->EmitLock();
        m_logind->EmitPrepareForSleep(true);
        EmitActiveChanged(*m_screenSaver, g_variant_new("(b)", TRUE));
        m_logind->Peer().Sync();
        m_screenSaver->Sync();
    };
    emitAll();
    // The callbacks wait on the main context, which has not run since.
    EXPECT_TRUE(g_main_context_pending(nullptr));
    m_watcher.reset();
    Drain();
    emitAll();
    Drain();
    EXPECT_TRUE(m_received.empty());
}

TEST_F(DesktopLockSignalsTest, CallbackMayThrowOrDestroyTheWatcher)
{
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    m_then = [this](Reason)
    {
        if (m_received.size() == 1)
            throw std::runtime_error("the lock failed");
        m_watcher.reset();
    };
    for (int i = 0; i < 3; ++i)
    {
        m_logind->EmitPrepareForSleep(true);
        Settle(m_logind->Peer());
    }
    EXPECT_EQ(m_received, (Reasons{Reason::Sleep, Reason::Sleep}));
    EXPECT_EQ(m_watcher, nullptr);
}
