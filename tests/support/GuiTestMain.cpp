/*
 * Starts the application once, runs all tests inside it, and supplies the helpers with which tests
 * drive its windows. No outer event loop runs while a test does: main only makes a loop active,
 * and events move when a test calls Pump, directly or through PumpUntil, ShowSized or Choose.
 * Start-up order matters, as the settings are saved before the application initialises and the
 * log-in window is noted and closed before the first test.
 */
#include "support/GuiTestMain.h"

#include "support/TestHome.h"
#include "ui/app/App.h"

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(App);

namespace GuiTest
{
bool StartOpenedLoginWindow = false;

void Pump()
{
    // Handlers and idle work can queue new events, so one pass is not enough. The round limit
    // keeps a window that asks for idle time without end from hanging the test.
    for (int round = 0; round < 20; ++round)
    {
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        while (loop != nullptr && loop->Pending())
            loop->Dispatch();
        wxTheApp->ProcessPendingEvents();
        bool moreIdle = wxTheApp->ProcessIdle();
        if (!moreIdle && !wxTheApp->HasPendingEvents() && (loop == nullptr || !loop->Pending()))
            break;
    }
}

bool ScreenshotsWanted()
{
    return std::getenv("BRIMEL_SCREENSHOT_DIR") != nullptr;
}

void SaveScreenshot(const char* name, const wxWindow* window)
{
    const char* folder = std::getenv("BRIMEL_SCREENSHOT_DIR");
    if (folder == nullptr)
        return;
    // Twenty rounds of 25 ms give the windows at least half a second to finish drawing.
    for (int round = 0; round < 20; ++round)
    {
        Pump();
        wxMilliSleep(25);
    }
    std::vector<wxString> command = {"import", "-window", "root"};
    if (window != nullptr)
    {
        const wxRect rect = window->GetScreenRect();
        command.push_back("-crop");
        command.push_back(wxString::Format("%dx%d+%d+%d", rect.width, rect.height, rect.x, rect.y));
    }
    command.push_back(wxString::FromUTF8(folder) + "/" + name + ".png");
    // These pointers lead into the strings of `command`, which must stay unchanged until wxExecute
    // returns. The list ends with a null pointer, as wxExecute expects.
    std::vector<const wchar_t*> argv;
    for (const wxString& argument : command)
        argv.push_back(argument.wc_str());
    argv.push_back(nullptr);
    // The windows stay enabled while the picture is taken: disabled they would look disabled in it, and
    // the focus would not come back to where it was.
    wxExecute(argv.data(), wxEXEC_SYNC | wxEXEC_NODISABLE);
}

bool PumpUntil(const std::function<bool()>& done)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done())
    {
        // The condition is asked before the clock, so one that comes true during the last pump
        // still counts as success.
        if (std::chrono::steady_clock::now() > limit)
            return false;
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void ShowSized(wxWindow* frame, const wxWindow* part)
{
    frame->Show();
    // `part` has to grow taller than 100 pixels; one that stays smaller keeps this waiting for the
    // full limit.
    PumpUntil([frame, part] { return frame->IsShownOnScreen() && part->GetSize().y > 100; });
    Pump();
}
namespace
{
const wxMenuItem* MenuItem(const wxFrame* frame, int id)
{
    return frame->GetMenuBar() != nullptr ? frame->GetMenuBar()->FindItem(id) : nullptr;
}

const wxToolBarToolBase* Tool(const wxFrame* frame, int id)
{
    return frame->GetToolBar() != nullptr ? frame->GetToolBar()->FindById(id) : nullptr;
}
} // namespace

void Choose(wxFrame* frame, int id)
{
    const wxMenuItem* item = MenuItem(frame, id);
    const wxToolBarToolBase* tool = Tool(frame, id);
    if (item == nullptr && tool == nullptr)
    {
        ADD_FAILURE() << "no menu item or tool with id " << id;
        return;
    }
    if (Disabled(frame, id))
    {
        ADD_FAILURE() << "the command " << id << " \""
                      << (item != nullptr ? item->GetItemLabelText() : tool->GetLabel()).utf8_string()
                      << "\" is disabled";
        return;
    }
    // The event goes straight to the frame and its handlers run before ProcessWindowEvent returns;
    // Pump then deals with whatever they queued.
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    Pump();
}

bool Disabled(const wxFrame* frame, int id)
{
    const wxMenuItem* item = MenuItem(frame, id);
    const wxToolBarToolBase* tool = Tool(frame, id);
    // A command can stand in both places, and one disabled copy is enough. A command found in
    // neither gives false, which is why Choose looks for a missing one first.
    return (item != nullptr && !item->IsEnabled()) || (tool != nullptr && !tool->IsEnabled());
}
} // namespace GuiTest

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no application, so it works without a display.
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    TestHome::Enter();

    SettingsStore remembered(SettingsStore::DefaultPath());
    remembered.Add("dbrememberemail", GuiTest::RememberedEmail);
    if (!remembered.Save())
        return 1;

    // The application object starts as in the program, without switches.
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(appArgc, appArgv))
        return 1;
    // Stays 1 when the application refuses to initialise, so that the run counts as failed.
    int result = 1;
    {
        // Pump finds this loop through GetActive; without the activator it would dispatch no
        // window system events. The inner block ends the loop before wxEntryCleanup takes the
        // application down.
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        if (wxTheApp->CallOnInit())
        {
            // Tests drive the windows with few real input events: only a test that sets an idle
            // time sees the vault lock itself.
            wxGetApp().SetIdleLockLimit({});
            GuiTest::Pump();
            // Read after pumping, so that a window opened by a queued start-up event is seen too,
            // and before the close below removes it.
            GuiTest::StartOpenedLoginWindow = wxGetApp().GetTaskWindow(TaskKind::Open) != nullptr;
            wxGetApp().CloseTaskWindow(TaskKind::Open);
            GuiTest::Pump();
            result = RUN_ALL_TESTS();
            wxTheApp->OnExit();
        }
    }
    wxEntryCleanup();
    // With an error code remove_all reports a failure instead of throwing, so a failed clean-up
    // does not change the test result.
    std::error_code ignored;
    std::filesystem::remove_all(TestHome::Root().ToStdString(), ignored);
    return result;
}
