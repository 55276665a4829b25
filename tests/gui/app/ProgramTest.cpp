#include "support/DesktopProbe.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
const std::string Program = std::string(BRIMEL_BINARY_DIR) + "/src/brimel";

struct Child
{
    pid_t pid = -1;
    int output = -1; // standard output and error together
};

Child Start(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(Program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return Child();
    Child child;
    child.pid = ::fork();
    if (child.pid == 0)
    {
        ::dup2(pipeEnds[1], 1);
        ::dup2(pipeEnds[1], 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    child.output = pipeEnds[0];
    return child;
}

// Reads everything the child writes and waits for it to end by itself; -1 when it is still running
// after a generous limit (then it is killed).
int Finish(Child& child, std::string& output)
{
    ::fcntl(child.output, F_SETFL, O_NONBLOCK);
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    for (;;)
    {
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(child.output, buffer, sizeof(buffer))) > 0)
            output.append(buffer, static_cast<std::size_t>(got));
        if (::waitpid(child.pid, &status, WNOHANG) == child.pid)
            break;
        if (std::chrono::steady_clock::now() > limit)
        {
            ::kill(child.pid, SIGKILL);
            ::waitpid(child.pid, &status, 0);
            ::close(child.output);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(child.output, buffer, sizeof(buffer))) > 0)
        output.append(buffer, static_cast<std::size_t>(got));
    ::close(child.output);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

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
    Child child = Start({"-h"});
    ASSERT_GT(child.pid, 0);
    std::string output;
    int status = Finish(child, output);
    // Ending by itself means start-up stopped before a window and the main loop.
    EXPECT_NE(status, -1) << "brimel -h kept running";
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
    Child child = Start({"-x"});
    ASSERT_GT(child.pid, 0);
    std::string output;
    int status = Finish(child, output);
    EXPECT_EQ(status, 2) << "a usage error";
    EXPECT_NE(output.find("Unknown option 'x'"), std::string::npos) << output;
}

TEST(ProgramTest, StartsAndShowsItsMainWindow)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Child child = Start({});
    ASSERT_GT(child.pid, 0);
    bool shown = false;
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!shown && std::chrono::steady_clock::now() < limit)
    {
        shown = ShowsWindow(display, DefaultRootWindow(display), static_cast<unsigned long>(child.pid),
                            "Korvatin Brimel");
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (::waitpid(child.pid, nullptr, WNOHANG) == child.pid)
            break;
    }
    EXPECT_TRUE(shown);
    // The running program can leave no core dump: its core file size limit is 0.
    std::ifstream limits("/proc/" + std::to_string(child.pid) + "/limits");
    std::string line, core;
    while (std::getline(limits, line))
        if (line.rfind("Max core file size", 0) == 0)
            core = line;
    std::istringstream fields(core.substr(std::string("Max core file size").size()));
    std::string soft, hard;
    fields >> soft >> hard;
    EXPECT_EQ(soft + " " + hard, "0 0") << core;
    ::kill(child.pid, SIGTERM);
    std::string output;
    Finish(child, output);
    XCloseDisplay(display);
}
// On a desktop the program starts with its main window maximised and the open window over it, active,
// so that the user can type at once; it stays there once the window manager has settled.
TEST(ProgramTest, StartsWithTheOpenWindowInFrontAndActive)
{
    ASSERT_TRUE(Desktop::ManagerRunning()) << "window tests run under scripts/with-openbox.sh";
    Child child = Start({});
    ASSERT_GT(child.pid, 0);
    const auto pid = static_cast<unsigned long>(child.pid);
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
    while (!both() && std::chrono::steady_clock::now() < limit && ::waitpid(child.pid, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(both()) << "the main window and the open window did not both appear";
    // The main window is maximised after it is mapped; what counts is the order once that is done.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(Desktop::StandsInFront(pid, "Open Encrypted Data"));
    ::kill(child.pid, SIGTERM);
    std::string output;
    Finish(child, output);
}
} // namespace
