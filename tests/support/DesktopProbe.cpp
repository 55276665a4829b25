/*
 * Reads window manager state from X properties and turns it into plain values and one test
 * assertion. Property makes the request to the server; ListProperty and Title fix the item type
 * and format for it, and the public functions choose the window and the property name. A missing
 * display, a missing property and a property of another format all come back as an empty or zero
 * result, so callers test for that and see no error code. StandsInFront builds on the other public
 * functions.
 */
#include "support/DesktopProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace Desktop
{
namespace
{
Display* Connection()
{
    // Opened on first use and kept for the life of the process. A failed open is kept as well, so
    // DISPLAY must be right before the first call.
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// The items of property `name` of `window` when it holds items of `format` bits; empty otherwise.
template <typename Item>
std::vector<Item> Property(Window window, const char* name, Atom type, int format, long length)
{
    std::vector<Item> items;
    Display* display = Connection();
    if (display == nullptr)
        return items;
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, length, False, type,
                           &actualType, &actualFormat, &count, &after, &data) == Success &&
        data != nullptr && actualFormat == format)
    {
        // Xlib hands out format 32 items as an array of long, which takes 8 bytes an item on
        // 64-bit Linux. Item must therefore be unsigned long for format 32 and char for format 8.
        const auto* first = reinterpret_cast<const Item*>(data);
        items.assign(first, first + count);
    }
    // Freed outside the check above, because a property with no items or another format can still
    // come with a buffer.
    if (data != nullptr)
        XFree(data);
    return items;
}

// The values of a window-list or cardinal property of `window`.
std::vector<unsigned long> ListProperty(Window window, const char* name, Atom type)
{
    return Property<unsigned long>(window, name, type, 32, 4096);
}

std::string Title(Window window)
{
    Display* display = Connection();
    if (display == nullptr)
        return {};
    // The length counts 32-bit units, so 1024 reads at most 4096 bytes of title.
    const std::vector<char> title =
        Property<char>(window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False), 8, 1024);
    return std::string(title.begin(), title.end());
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
        // The indexes refer to the whole stacking list, although only windows of this process are
        // compared. With "Main" at 2 and "Open" at 5, asking for "Main" gives found 2 and
        // highestOther 5, which fails below. A second window with the same title counts as another
        // window.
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
} // namespace Desktop
