#include "FrameProbe.h"
#include "SampleVault.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// Not a check: with BRIMEL_SCREENSHOT_SECONDS set, shows the main window over a loaded vault (details
// pane open, one row hovered; on request the URL column sorted or other panes) for that long, for a
// screenshot of the display.
TEST(Screenshot, HoldsTheLoadedMainWindowOnScreen)
{
    const char* seconds = std::getenv("BRIMEL_SCREENSHOT_SECONDS");
    if (seconds == nullptr)
        GTEST_SKIP() << "set BRIMEL_SCREENSHOT_SECONDS to hold the window for a screenshot";
    FrameProbe* frame = FrameProbe::Create();
    frame->SetSize(0, 0, 1500, 900);
    frame->ShowVault(SampleVault::Make());
    frame->SetStatusText("user@example.test", 0);
    frame->EnableCommands(true, true);
    frame->Command(IdMenuToggleDetailsPane);
    GuiTest::Pump();
    if (std::getenv("BRIMEL_SCREENSHOT_PANES") != nullptr)
    {
        // Passwords revealed, groups hidden, details alone in the lower panel.
        frame->m_toolbar->ToggleTool(IdToolShowPasswords, true);
        frame->Command(IdMenuToggleGroupsPane);
        frame->Command(IdMenuToggleNotesPane);
        FrameProbe::Select(frame->m_listgroups, {0});
    }
    FrameProbe::Select(frame->m_listsites, {3});
    if (const char* search = std::getenv("BRIMEL_SCREENSHOT_SEARCH"))
    {
        frame->m_searchctrl->SetValue(wxString::FromUTF8(search));
        GuiTest::Pump();
        FrameProbe::Select(frame->m_listsites, {1});
    }
    if (std::getenv("BRIMEL_SCREENSHOT_SORT") != nullptr)
        FrameProbe::ClickHeader(frame->m_listsites, 4);
    wxRect rect;
    frame->m_listgroups->GetItemRect(9, rect);
    wxUIActionSimulator().MouseMove(frame->m_listgroups->ClientToScreen(rect.GetPosition() + wxPoint(20, 5)));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(seconds));
    while (std::chrono::steady_clock::now() < until)
    {
        GuiTest::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    frame->Close();
    GuiTest::Pump();
}
