#include "DevserverTestSupport.h"

#include "session/Login.h"
#include "session/SettingsStore.h"
#include "support/DesktopProbe.h"
#include "support/PrivateBus.h"
#include "support/ProgramRunner.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
const std::string Program = std::string(BRIMEL_BINARY_DIR) + "/src/brimel";
const char* const DemoEmail = "demo@example.com";
const char* const Password = "Brimel-demo-2026";
const char* const OpenTitle = "Open Encrypted Data";
const char* const MainTitle = "Korvatin Brimel - ";

// How the second start finds the first: the session bus, or the lock and socket of the runtime folder.
enum class Channel
{
    SessionBus,
    NoBus,
};

std::unique_ptr<ProgramRunner> StartBrimel()
{
    return std::make_unique<ProgramRunner>(std::vector<std::string>{Program});
}

bool Xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCapture(command, {}, ProgramOptions().SearchPath(), std::chrono::seconds(30)).exit == 0;
}

// The shown window of `pid` whose title starts with `title`; 0 when none.
unsigned long WindowOf(unsigned long pid, const std::string& title)
{
    for (const Desktop::TopWindow& window : Desktop::Stacking())
        if (window.m_pid == pid && window.m_title.rfind(title, 0) == 0)
            return window.m_id;
    return 0;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The active window is the one of `pid` titled `title` (prefix), standing above that process's others.
testing::AssertionResult ActiveIs(unsigned long pid, const std::string& title)
{
    testing::AssertionResult result = testing::AssertionFailure();
    // The window manager settles the order a moment after the request.
    WaitFor(
        [&]
        {
            const unsigned long window = WindowOf(pid, title);
            result = window != 0 && Desktop::ActiveWindow() == window
                         ? testing::AssertionSuccess()
                         : testing::AssertionFailure()
                               << "active window " << Desktop::ActiveWindow() << ", the one of process "
                               << pid << " titled \"" << title << "\" is " << window;
            return static_cast<bool>(result);
        },
        std::chrono::seconds(15));
    return result;
}

// Types the log-in into the open window of `pid` as a person does: the address, Tab, the password,
// Enter; true once that window has gone.
bool LogInThrough(unsigned long pid, const std::string& email)
{
    const unsigned long window = WindowOf(pid, OpenTitle);
    if (window == 0)
        return false;
    const std::string id = std::to_string(window);
    if (!Xdotool({"windowactivate", "--sync", id}) || !Xdotool({"key", "--window", id, "ctrl+a"}) ||
        !Xdotool({"type", "--delay", "30", email}) || !Xdotool({"key", "Tab"}) ||
        !Xdotool({"type", "--delay", "30", Password}) || !Xdotool({"key", "Return"}))
        return false;
    return WaitFor([&] { return WindowOf(pid, OpenTitle) == 0; });
}

bool EndsBy(ProgramRunner& program, std::chrono::seconds limit)
{
    return WaitFor([&] { return !program.Running(); }, limit);
}

// A window of another program, which takes the focus as when the person works elsewhere.
class OtherProgramWindow
{
  public:
    OtherProgramWindow()
    {
        m_display = XOpenDisplay(nullptr);
        if (m_display == nullptr)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 100, 100, 600, 400, 0, 0,
                                       WhitePixel(m_display, DefaultScreen(m_display)));
        XStoreName(m_display, m_window, "Another program");
        XMapRaised(m_display, m_window);
        XFlush(m_display);
    }
    ~OtherProgramWindow()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    OtherProgramWindow(const OtherProgramWindow&) = delete;
    OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;

    // Activates it as a click would; true once the window manager says it is the active window.
    bool TakeFocus()
    {
        if (m_display == nullptr)
            return false;
        const std::string id = std::to_string(m_window);
        return WaitFor(
                   [&] {
                       return Xdotool({"search", "--name", "^Another program$"});
                   }) &&
               Xdotool({"windowactivate", "--sync", id}) &&
               WaitFor([&] { return Desktop::ActiveWindow() == m_window; }, std::chrono::seconds(15));
    }

  private:
    Display* m_display = nullptr;
    Window m_window = 0;
};

std::vector<wxString> RememberedAddresses()
{
    SettingsStore settings(SettingsStore::DefaultPath());
    settings.Load();
    std::vector<wxString> addresses;
    for (const auto& remembered : ReadRememberedSettings(settings).emails)
        addresses.push_back(remembered.first);
    return addresses;
}

class SecondStartTest : public testing::TestWithParam<Channel>
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(Desktop::ManagerRunning()) << "run under xvfb-run and scripts/with-openbox.sh";
        // A window that goes while its properties are read is no reason to end the test program.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        m_server = std::make_unique<DevserverTest::ServerProcess>(std::vector<std::string>{
            "serve", "--port", "0", "--data", DevserverTest::FreshDataFile("second.db"), "--seed", "demo"});
        ASSERT_TRUE(m_server->Started());
        std::string base = m_server->Base();
        base.replace(base.find("127.0.0.1"), 9, "localhost");
        ::setenv("KORVATIN_URLPREFIX2", base.c_str(), 1);
        // A home of its own for each case: the settings start empty.
        const std::string tmp = TestHome::NewFolder("tmp").ToStdString();
        ::setenv("TMPDIR", tmp.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", TestHome::NewFolder("runtime").ToStdString().c_str(), 1);
        m_bus = PrivateBus::InUseOrNone(GetParam() == Channel::SessionBus, tmp);
        ASSERT_TRUE(GetParam() != Channel::SessionBus || m_bus->Started());
    }

    void TearDown() override
    {
        ::unsetenv("KORVATIN_URLPREFIX2");
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    std::unique_ptr<DevserverTest::ServerProcess> m_server;
    std::unique_ptr<PrivateBus> m_bus;
};

// Two starts on one home: the second brings the first forward and ends, so that only one program
// loads and saves the settings, and an address remembered by the first is never lost.
TEST_P(SecondStartTest, RaisesTheFirstAndLosesNoRememberedAddress)
{
    auto first = StartBrimel();
    ASSERT_TRUE(first->Started());
    const auto firstPid = static_cast<unsigned long>(first->Pid());
    ASSERT_TRUE(WaitFor([&] { return WindowOf(firstPid, OpenTitle) != 0; }));
    ASSERT_TRUE(ActiveIs(firstPid, OpenTitle));
    OtherProgramWindow elsewhere;
    ASSERT_TRUE(elsewhere.TakeFocus());

    auto second = StartBrimel();
    ASSERT_TRUE(second->Started());
    const auto secondPid = static_cast<unsigned long>(second->Pid());
    const bool secondEnded = EndsBy(*second, std::chrono::seconds(20));
    EXPECT_TRUE(secondEnded) << "the second start kept running with windows of its own";
    if (secondEnded)
    {
        EXPECT_EQ(second->Finish(std::chrono::seconds(5)), 0);
        EXPECT_NE(second->Errors().find("handed over"), std::string::npos) << second->Errors();
        EXPECT_EQ(second->Output(), "");
    }
    EXPECT_TRUE(ActiveIs(firstPid, OpenTitle)) << "the first program's open window did not come forward";

    // The first logs in; a second window that still ran would save what it loaded at its start.
    ASSERT_TRUE(LogInThrough(firstPid, DemoEmail));
    if (!secondEnded)
    {
        EXPECT_TRUE(LogInThrough(secondPid, "legacy@example.com"));
    }

    // With the main window minimised, a third start brings it back.
    const unsigned long mainWindow = WindowOf(firstPid, MainTitle);
    ASSERT_NE(mainWindow, 0u);
    ASSERT_TRUE(Xdotool({"windowminimize", "--sync", std::to_string(mainWindow)}));
    auto third = StartBrimel();
    ASSERT_TRUE(third->Started());
    EXPECT_TRUE(EndsBy(*third, std::chrono::seconds(20)));
    EXPECT_EQ(third->Finish(std::chrono::seconds(5)), 0) << third->Errors();
    EXPECT_TRUE(ActiveIs(firstPid, MainTitle)) << "the minimised main window did not come back";

    if (const char* folder = std::getenv("BRIMEL_SCREENSHOT_DIR"))
    {
        std::this_thread::sleep_for(std::chrono::seconds(2)); // until the restored window is drawn
        RunCapture({"import", "-window", "root", std::string(folder) + "/brimel-second-start.png"}, {},
                   ProgramOptions().SearchPath());
    }

    first->Stop(SIGTERM, std::chrono::seconds(30));
    second->Stop(SIGTERM, std::chrono::seconds(30));
    const std::vector<wxString> remembered = RememberedAddresses();
    std::string listed;
    for (const wxString& address : remembered)
        listed += " " + address.utf8_string();
    EXPECT_NE(std::find(remembered.begin(), remembered.end(), wxString(DemoEmail)), remembered.end())
        << "demo@ was lost; remembered:" << listed;
}

// Help needs no display and is answered even while the program runs; a program that crashed and
// restarted itself in the same process holds the home again, and a later start is handed to it.
TEST_P(SecondStartTest, HelpAndTheRestartAfterACrashWorkAsBefore)
{
    auto first = StartBrimel();
    ASSERT_TRUE(first->Started());
    const auto firstPid = static_cast<unsigned long>(first->Pid());
    ASSERT_TRUE(WaitFor([&] { return WindowOf(firstPid, OpenTitle) != 0; }));

    ProgramResult help = RunCapture({Program, "-h"}, {}, ProgramOptions().Unset({"DISPLAY"}));
    EXPECT_EQ(help.exit, 0);
    EXPECT_EQ(help.output.rfind("Usage: brimel", 0), 0u) << help.output;
    EXPECT_EQ(help.errors.find("handed over"), std::string::npos) << help.errors;

    // The crash handler replaces the process with a fresh run, started with "-r", which shows the
    // crash message and goes on as the program.
    ASSERT_EQ(::kill(static_cast<pid_t>(firstPid), SIGSEGV), 0);
    ASSERT_TRUE(WaitFor([&] { return WindowOf(firstPid, "An Internal Error Occurred") != 0; }))
        << first->Errors();
    ASSERT_TRUE(Xdotool(
        {"windowactivate", "--sync", std::to_string(WindowOf(firstPid, "An Internal Error Occurred"))}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    ASSERT_TRUE(WaitFor([&] { return WindowOf(firstPid, OpenTitle) != 0; })) << first->Errors();
    EXPECT_EQ(first->Errors().find("starting anyway"), std::string::npos) << first->Errors();
    std::ifstream commandLine("/proc/" + std::to_string(firstPid) + "/cmdline");
    const std::string arguments((std::istreambuf_iterator<char>(commandLine)),
                                std::istreambuf_iterator<char>());
    EXPECT_NE(arguments.find(std::string("\0-r", 3)), std::string::npos) << "not the restarted program";

    auto second = StartBrimel();
    ASSERT_TRUE(second->Started());
    ASSERT_TRUE(EndsBy(*second, std::chrono::seconds(20)));
    EXPECT_EQ(second->Finish(std::chrono::seconds(5)), 0);
    EXPECT_NE(second->Errors().find("(process " + std::to_string(firstPid) + ")"), std::string::npos)
        << second->Errors();
    first->Stop(SIGTERM, std::chrono::seconds(30));
}

INSTANTIATE_TEST_SUITE_P(Channels, SecondStartTest, testing::Values(Channel::SessionBus, Channel::NoBus),
                         [](const testing::TestParamInfo<Channel>& channel)
                         { return channel.param == Channel::SessionBus ? "SessionBus" : "NoBus"; });
} // namespace
