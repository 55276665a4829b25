#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Reads what the window manager says about the screen, as a person sees it: which top-level windows
// it manages, in which order they stand, which one is active. A connection of its own to the X server
// of DISPLAY, so that it works for windows of this process and of other programs alike.
namespace Desktop
{
struct TopWindow
{
    unsigned long m_id = 0;
    unsigned long m_pid = 0; // _NET_WM_PID, 0 when not set
    std::string m_title;
};

// Whether a window manager has taken the screen (_NET_SUPPORTING_WM_CHECK on the root window).
bool ManagerRunning();

// The managed windows from the bottom to the top (_NET_CLIENT_LIST_STACKING).
std::vector<TopWindow> Stacking();

// The active window (_NET_ACTIVE_WINDOW), 0 when none.
unsigned long ActiveWindow();

// Whether the window of process `pid` titled exactly `title` stands above every other window of that
// process and is the active window.
testing::AssertionResult StandsInFront(unsigned long pid, const std::string& title);
} // namespace Desktop
