#include "support/DesktopProbe.h"
#include "support/ProgramRunner.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
const std::string Program = std::string(BRIMEL_BINARY_DIR) + "/src/brimel";

// The program with its standard output and error together on one pipe.
std::unique_ptr<ProgramRunner> Start(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {Program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return std::make_unique<ProgramRunner>(command,
                                           ProgramOptions().WithErrors(ProgramOptions::Errors::Merged));
}

// Waits for the child to end by itself, with a generous limit (then it is killed).
const std::chrono::seconds EndLimit(60);

// Whether the X server shows a window of process `pid` whose title contains `title`.
bool ShowsWindow(Display* display, Window window, unsigned long pid, const std::string& title)
{
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    XWindowAttributes attributes;
    if (pidAtom != None && XGetWindowAttributes(display, window, &attributes) &&
        attributes.map_state == IsViewable)
    {
        Atom type;
        int format;
        unsigned long count;
        unsigned long after;
        unsigned char* data = nullptr;
        bool ours = XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                       &count, &after, &data) == Success &&
                    data != nullptr && count == 1 && *reinterpret_cast<unsigned long*>(data) == pid;
        if (data != nullptr)
            XFree(data);
        char* name = nullptr;
        if (ours && XFetchName(display, window, &name) && name != nullptr)
        {
            bool match = std::strstr(name, title.c_str()) != nullptr;
            XFree(name);
            if (match)
                return true;
        }
    }
    Window root;
    Window parent;
    Window* children = nullptr;
    unsigned int count = 0;
    bool found = false;
    if (XQueryTree(display, window, &root, &parent, &children, &count))
    {
        for (unsigned int i = 0; i < count && !found; ++i)
            found = ShowsWindow(display, children[i], pid, title);
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

TEST(ProgramTest, HelpPrintsTheUsageAndOpensNoWindow)
{
    auto child = Start({"-h"});
    ASSERT_TRUE(child->Started());
    const int status = child->Finish(EndLimit);
    const std::string& output = child->Output();
    // Ending by itself means start-up stopped before a window and the main loop.
    EXPECT_FALSE(child->TimedOut()) << "brimel -h kept running";
    EXPECT_EQ(status, 0) << "help that was asked for is a success";
    EXPECT_NE(output.find("Usage: brimel [-h] [-r] [-d]"), std::string::npos) << output;
    EXPECT_NE(output.find("-h, --help"), std::string::npos) << output;
    EXPECT_NE(output.find("displays help on the command line parameters"), std::string::npos) << output;
    EXPECT_NE(output.find("If we crash, dont restart"), std::string::npos) << output;
    EXPECT_NE(output.find("Writes kvdebug.txt for korvatin to examine an issue"), std::string::npos)
        << output;
}

TEST(ProgramTest, AnUnknownSwitchStopsTheStart)
{
    auto child = Start({"-x"});
    ASSERT_TRUE(child->Started());
    const int status = child->Finish(EndLimit);
    const std::string& output = child->Output();
    EXPECT_EQ(status, 2) << "a usage error";
    EXPECT_NE(output.find("Unknown option 'x'"), std::string::npos) << output;
}

TEST(ProgramTest, StartsAndShowsItsMainWindow)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    auto child = Start({});
    ASSERT_TRUE(child->Started());
    bool shown = false;
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!shown && std::chrono::steady_clock::now() < limit)
    {
        shown = ShowsWindow(display, DefaultRootWindow(display), static_cast<unsigned long>(child->Pid()),
                            "Korvatin Brimel");
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!child->Running())
            break;
    }
    EXPECT_TRUE(shown);
    // The running program can leave no core dump: its core file size limit is 0.
    std::ifstream limits("/proc/" + std::to_string(child->Pid()) + "/limits");
    std::string line, core;
    while (std::getline(limits, line))
        if (line.rfind("Max core file size", 0) == 0)
            core = line;
    std::istringstream fields(core.substr(std::string("Max core file size").size()));
    std::string soft, hard;
    fields >> soft >> hard;
    EXPECT_EQ(soft + " " + hard, "0 0") << core;
    child->Stop(SIGTERM, EndLimit);
    XCloseDisplay(display);
}
// On a desktop the program starts with its main window maximised and the open window over it, active,
// so that the user can type at once; it stays there once the window manager has settled.
TEST(ProgramTest, StartsWithTheOpenWindowInFrontAndActive)
{
    ASSERT_TRUE(Desktop::ManagerRunning()) << "window tests run under scripts/with-openbox.sh";
    auto child = Start({});
    ASSERT_TRUE(child->Started());
    const auto pid = static_cast<unsigned long>(child->Pid());
    auto both = [&]
    {
        int windows = 0;
        for (const Desktop::TopWindow& window : Desktop::Stacking())
            if (window.m_pid == pid && (window.m_title == "Open Encrypted Data" ||
                                        window.m_title.rfind("Korvatin Brimel - ", 0) == 0))
                ++windows;
        return windows == 2;
    };
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!both() && std::chrono::steady_clock::now() < limit && child->Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(both()) << "the main window and the open window did not both appear";
    // The main window is maximised after it is mapped; what counts is the order once that is done.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(Desktop::StandsInFront(pid, "Open Encrypted Data"));
    child->Stop(SIGTERM, EndLimit);
}
} // namespace
