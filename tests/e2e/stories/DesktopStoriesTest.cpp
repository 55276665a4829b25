// The program on a desktop, under a window manager: task windows stand in front of the main window and
// take the keyboard, and a person logs in with the keyboard alone (real X key events).
#include "StoryDriver.h"

#include "Seed.h"
#include "ground/AppProperties.h"
#include "support/GuiTestMain.h"
#include "ui/main/FBframe.h"

namespace
{
using Story::DemoEmail;

class DesktopStories : public Story::DesktopFixture
{
};

TEST_F(DesktopStories, LogsInWithTheKeyboardAlone)
{
    Command(IdMenuOpen);
    ASSERT_NE(TaskWindow(TaskKind::Open), nullptr);
    ASSERT_TRUE(InFront("Open Encrypted Data"));
    // The e-mail field has the focus (a remembered address is selected, so typing replaces it), Tab
    // reaches the password, Enter opens.
    ASSERT_TRUE(Keys({"type", "--delay", "15", DemoEmail}));
    ASSERT_TRUE(Keys({"key", "Tab"}));
    ASSERT_TRUE(Keys({"type", "--delay", "15", DemoPassword}));
    ASSERT_TRUE(Keys({"key", "Return"}));
    EXPECT_TRUE(WaitClosed(TaskKind::Open)) << m_answers->Transcript();
    EXPECT_EQ(AppProperty::Email.Get(), DemoEmail);
    EXPECT_GT(Sites()->GetItemCount(), 0);
    EXPECT_TRUE(InFront("Korvatin Brimel - Your Passwords, Encrypted"));
}

TEST_F(DesktopStories, EveryTaskWindowStandsInFrontOfTheMainWindow)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword)) << m_answers->Transcript();
    EXPECT_TRUE(InFront("Korvatin Brimel - Your Passwords, Encrypted"));

    Command(IdMenuExport);
    ASSERT_NE(TaskWindow(TaskKind::Export), nullptr);
    EXPECT_TRUE(InFront("Export Your Data"));
    wxGetApp().CloseExportWindow();

    Command(IdMenuAddSite);
    ASSERT_NE(TaskWindow(TaskKind::Edit), nullptr);
    EXPECT_TRUE(InFront("Add Site"));
    // The progress window over the editor, as while an entry is sent.
    wxGetApp().OpenProgressWindow();
    EXPECT_TRUE(InFront(""));
    wxGetApp().CloseProgressWindow();
    EXPECT_TRUE(InFront("Add Site"));
    wxGetApp().CloseEditWindow();
    EXPECT_TRUE(InFront("Korvatin Brimel - Your Passwords, Encrypted"));
}
} // namespace
