#include "support/DesktopProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Desktop
{
namespace
{
Display* Connection()
{
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// The values of a window-list or cardinal property of `window`.
std::vector<unsigned long> ListProperty(Window window, const char* name, Atom type)
{
    std::vector<unsigned long> values;
    Display* display = Connection();
    if (display == nullptr)
        return values;
    Atom property = XInternAtom(display, name, False);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && format == 32)
    {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data != nullptr)
        XFree(data);
    return values;
}

std::string Title(Window window)
{
    Display* display = Connection();
    std::string title;
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom property = XInternAtom(display, "_NET_WM_NAME", False);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, utf8, &actualType, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr)
        XFree(data);
    return title;
}
} // namespace

bool ManagerRunning()
{
    Display* display = Connection();
    return display != nullptr &&
           !ListProperty(DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

std::vector<TopWindow> Stacking()
{
    std::vector<TopWindow> windows;
    Display* display = Connection();
    if (display == nullptr)
        return windows;
    for (unsigned long id : ListProperty(DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING", XA_WINDOW))
    {
        TopWindow window;
        window.m_id = id;
        std::vector<unsigned long> pid = ListProperty(id, "_NET_WM_PID", XA_CARDINAL);
        window.m_pid = pid.empty() ? 0 : pid[0];
        window.m_title = Title(id);
        windows.push_back(window);
    }
    return windows;
}

unsigned long ActiveWindow()
{
    Display* display = Connection();
    if (display == nullptr)
        return 0;
    std::vector<unsigned long> active =
        ListProperty(DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return active.empty() ? 0 : active[0];
}

testing::AssertionResult StandsInFront(unsigned long pid, const std::string& title)
{
    if (!ManagerRunning())
        return testing::AssertionFailure()
               << "no window manager runs on this display (window tests run under scripts/with-openbox.sh)";
    std::vector<TopWindow> windows = Stacking();
    std::string order;
    long found = -1;
    long highestOther = -1;
    for (std::size_t i = 0; i < windows.size(); ++i)
    {
        if (windows[i].m_pid != pid)
            continue;
        order += " [" + windows[i].m_title + "]";
        if (windows[i].m_title == title && found < 0)
            found = static_cast<long>(i);
        else
            highestOther = static_cast<long>(i);
    }
    if (found < 0)
        return testing::AssertionFailure() << "no window \"" << title << "\"; bottom to top:" << order;
    if (highestOther > found)
        return testing::AssertionFailure()
               << "\"" << title << "\" stands below another window; bottom to top:" << order;
    if (ActiveWindow() != windows[static_cast<std::size_t>(found)].m_id)
        return testing::AssertionFailure() << "\"" << title << "\" is not the active window";
    return testing::AssertionSuccess();
}

int Spawn(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

bool Ended(int pid, int& status)
{
    return ::waitpid(pid, &status, WNOHANG) == pid;
}
} // namespace Desktop
