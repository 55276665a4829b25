/*
 * Checks how the application object keeps its task windows, and how FinishOpen ends a log-in.
 * OpenTaskWindow gets a factory and runs it only when the slot of that kind is free; the open
 * windows form a stack in which only the top one is enabled, with the main window below them all.
 * FinishOpen takes the waiting address and key from the properties. The tests share one running
 * program and its property store, so the FinishOpen tests first set the values they rely on, and
 * TearDown closes what is left open.
 */
#include "support/GuiTestMain.h"

#include "ground/PropertyStore.h"
#include "session/SettingsStore.h"
#include "ui/app/App.h"
#include "ui/main/Frame.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

namespace
{
// A plain frame standing in for a task window, counting how often it was made.
struct PlainTask
{
    // Counts runs of the factory, so a test can tell a refused open from one that made a window.
    int made = 0;
    // Becomes null by itself when the frame is destroyed, which lets a test wait for that.
    wxWeakRef<wxFrame> window;

    // The returned function keeps a pointer to this object, so the object must outlive its last
    // call; the title is copied.
    std::function<wxTopLevelWindow*()> Factory(const wxString& title)
    {
        return [this, title]
        {
            ++made;
            window = new wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(300, 200));
            return window.get();
        };
    }
};

class AppTest : public testing::Test
{
  protected:
    // The test's PlainTask locals are gone by now, so the windows are reached through their slots.
    void TearDown() override
    {
        for (TaskKind kind : {TaskKind::Progress, TaskKind::Export, TaskKind::Open, TaskKind::Edit})
            wxGetApp().CloseTaskWindow(kind);
        GuiTest::Pump();
    }

    static Frame* Main() { return wxGetApp().MainFrame(); }
};

TEST_F(AppTest, StartUpShowsTheMainWindowWithSettingsAndProperties)
{
    ASSERT_NE(Main(), nullptr);
    EXPECT_TRUE(Main()->IsShown());
    EXPECT_EQ(wxGetApp().GetTopWindow(), Main());
    EXPECT_TRUE(Main()->GetIcon().IsOk());
    ASSERT_NE(Main()->GetStatusBar(), nullptr);
    EXPECT_EQ(Main()->GetStatusBar()->GetFieldsCount(), 2);
    EXPECT_FALSE(Main()->DataCommandsEnabled());

    EXPECT_EQ(Properties().GetString("KorvatinAppName"), "brimel");
    EXPECT_EQ(Properties().GetString("KorvatinVersion"), "2.0.2");
    EXPECT_EQ(Properties().GetString("URLPrefix2"), "https://korvatin.com/");
    EXPECT_EQ(Settings().GetFirst("dbrememberemail"), GuiTest::RememberedEmail);
    EXPECT_TRUE(GuiTest::StartOpenedLoginWindow);
    EXPECT_TRUE(wxGetApp().ModalWindows().empty());
}

TEST_F(AppTest, TaskWindowsStackModallyOverTheMainWindow)
{
    PlainTask exportTask;
    PlainTask progressTask;
    ASSERT_TRUE(wxGetApp().OpenTaskWindow(TaskKind::Export, exportTask.Factory("export")));
    GuiTest::Pump();
    wxTopLevelWindow* exportWindow = wxGetApp().GetTaskWindow(TaskKind::Export);
    ASSERT_EQ(exportWindow, exportTask.window.get());
    EXPECT_TRUE(exportWindow->IsShown());
    EXPECT_TRUE(exportWindow->GetIcon().IsOk());
    EXPECT_TRUE(exportWindow->IsEnabled());
    EXPECT_FALSE(Main()->IsEnabled());

    // A second open of the same kind changes nothing.
    EXPECT_FALSE(wxGetApp().OpenTaskWindow(TaskKind::Export, exportTask.Factory("second export")));
    EXPECT_EQ(exportTask.made, 1);
    EXPECT_EQ(wxGetApp().GetTaskWindow(TaskKind::Export), exportWindow);

    ASSERT_TRUE(wxGetApp().OpenTaskWindow(TaskKind::Progress, progressTask.Factory("progress")));
    EXPECT_TRUE(progressTask.window->IsEnabled());
    EXPECT_FALSE(exportWindow->IsEnabled());
    EXPECT_FALSE(Main()->IsEnabled());
    // Bottom to top: the export window opened first, progress above it.
    EXPECT_EQ(wxGetApp().ModalWindows(),
              (std::vector<wxTopLevelWindow*>{exportWindow, progressTask.window.get()}));

    // Closing the top window hands input back only to the one below; the main window waits until
    // the stack is empty.
    wxGetApp().CloseProgressWindow();
    EXPECT_EQ(wxGetApp().GetTaskWindow(TaskKind::Progress), nullptr);
    EXPECT_TRUE(exportWindow->IsEnabled());
    EXPECT_FALSE(Main()->IsEnabled());

    wxGetApp().CloseExportWindow();
    EXPECT_EQ(wxGetApp().GetTaskWindow(TaskKind::Export), nullptr);
    EXPECT_TRUE(Main()->IsEnabled());
    EXPECT_TRUE(wxGetApp().ModalWindows().empty());

    // Closed windows are destroyed once the program is idle.
    EXPECT_TRUE(GuiTest::PumpUntil([&] { return !exportTask.window && !progressTask.window; }));
}

TEST_F(AppTest, ATaskWindowDestroyedOnItsOwnLeavesItsSlot)
{
    PlainTask exportTask;
    PlainTask editTask;
    ASSERT_TRUE(wxGetApp().OpenTaskWindow(TaskKind::Export, exportTask.Factory("export")));
    ASSERT_TRUE(wxGetApp().OpenTaskWindow(TaskKind::Edit, editTask.Factory("edit")));
    // Destroyed directly, without CloseTaskWindow, so the program has to notice by itself and free
    // the slot. Destroy on a frame is deferred to idle time, hence the wait.
    editTask.window->Destroy();
    EXPECT_TRUE(GuiTest::PumpUntil([&] { return !editTask.window; }));
    GuiTest::Pump();
    EXPECT_EQ(wxGetApp().GetTaskWindow(TaskKind::Edit), nullptr);
    EXPECT_EQ(wxGetApp().ModalWindows(), (std::vector<wxTopLevelWindow*>{exportTask.window.get()}));
    EXPECT_TRUE(exportTask.window->IsEnabled());
    EXPECT_FALSE(Main()->IsEnabled());

    // The slot can be filled again.
    EXPECT_TRUE(wxGetApp().OpenTaskWindow(TaskKind::Edit, editTask.Factory("edit again")));
    // Two runs in all: the first window and its replacement.
    EXPECT_EQ(editTask.made, 2);
}

TEST_F(AppTest, FinishOpenMovesTheLogInIntoPlaceAndClosesTheOpenWindow)
{
    PlainTask openTask;
    // Switched off first, so that the enabled state checked below can only come from what follows.
    Main()->EnableCommands(false, false);
    Properties().SetString("emailtemp", "user@example.test");
    Properties().SetString("keyhextemp", "0123abcd");
    Properties().SetString("loc", "korvatin");
    ASSERT_TRUE(wxGetApp().OpenTaskWindow(TaskKind::Open, openTask.Factory("open")));
    EXPECT_FALSE(Main()->IsEnabled());

    wxGetApp().FinishOpen();
    EXPECT_EQ(Main()->GetStatusBar()->GetStatusText(0), "user@example.test");
    EXPECT_TRUE(Main()->DataCommandsEnabled());
    EXPECT_TRUE(Main()->EditingCommandsEnabled());
    EXPECT_EQ(Properties().GetString("email"), "user@example.test");
    EXPECT_EQ(Properties().GetString("keyhex"), "0123abcd");
    EXPECT_EQ(wxGetApp().GetTaskWindow(TaskKind::Open), nullptr);
    EXPECT_TRUE(Main()->IsEnabled());
}

TEST_F(AppTest, FinishOpenWithAnEmptyWaitingKeyLeavesTheCommandsAlone)
{
    PlainTask openTask;
    Main()->EnableCommands(false, false);
    // Stands for an earlier log-in's key, which an empty keyhextemp must not overwrite.
    Properties().SetString("keyhex", "earlier");
    Properties().SetString("keyhextemp", "");
    Properties().SetString("emailtemp", "");
    Main()->SetStatusText("earlier@example.test", 0);
    ASSERT_TRUE(wxGetApp().OpenTaskWindow(TaskKind::Open, openTask.Factory("open")));

    wxGetApp().FinishOpen();
    EXPECT_FALSE(Main()->DataCommandsEnabled());
    EXPECT_EQ(Properties().GetString("keyhex"), "earlier");
    EXPECT_EQ(Main()->GetStatusBar()->GetStatusText(0), "earlier@example.test"); // the address stays
    // The window closes all the same; the empty key holds back only the log-in's values.
    EXPECT_EQ(wxGetApp().GetTaskWindow(TaskKind::Open), nullptr);
}
} // namespace
