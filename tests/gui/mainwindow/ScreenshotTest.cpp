#include "FrameProbe.h"
#include "SampleVault.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

// Not a check: with BRIMEL_SCREENSHOT_DIR set, saves pictures of the main window over a loaded vault:
// details pane open with one row hovered; a search sorted by URL; passwords revealed with the
// groups hidden and the details alone in the lower panel.
TEST(Screenshot, MainWindowOverALoadedVault)
{
    if (!GuiTest::ScreenshotsWanted())
        GTEST_SKIP() << "set BRIMEL_SCREENSHOT_DIR to save pictures of the windows";
    FrameProbe* frame = FrameProbe::Create();
    frame->SetSize(0, 0, 1500, 900);
    frame->ShowVault(SampleVault::Make());
    frame->SetStatusText("user@example.test", 0);
    frame->EnableCommands(true, true);
    frame->Command(IdMenuToggleDetailsPane);
    FrameProbe::Select(frame->m_listsites, {3});
    wxRect rect;
    frame->m_listgroups->GetItemRect(9, rect);
    wxUIActionSimulator().MouseMove(frame->m_listgroups->ClientToScreen(rect.GetPosition() + wxPoint(20, 5)));
    GuiTest::SaveScreenshot("main-window", frame);

    frame->m_searchctrl->SetValue("mail");
    GuiTest::Pump();
    FrameProbe::Select(frame->m_listsites, {1});
    FrameProbe::ClickHeader(frame->m_listsites, 4);
    GuiTest::SaveScreenshot("main-window-search", frame);

    frame->m_searchctrl->SetValue(wxEmptyString);
    frame->m_toolbar->ToggleTool(IdToolShowPasswords, true);
    frame->Command(IdMenuToggleGroupsPane);
    frame->Command(IdMenuToggleNotesPane);
    FrameProbe::Select(frame->m_listgroups, {0});
    GuiTest::SaveScreenshot("main-window-panes", frame);
    frame->Close();
    GuiTest::Pump();
}
