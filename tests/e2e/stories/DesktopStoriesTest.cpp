// The program on a desktop, under a window manager: task windows stand in front of the main window and
// take the keyboard, and a person logs in with the keyboard alone (real X key events).
#include "StoryDriver.h"

#include "Seed.h"
#include "ground/AppProperties.h"
#include "session/SettingsRegistry.h"
#include "support/GuiTestMain.h"
#include "ui/main/ClipboardGuard.h"
#include "ui/main/FBframe.h"

#include <wx/spinctrl.h>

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

TEST_F(DesktopStories, TheClipboardTimeTypedInPreferencesClearsTheNextCopy)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword)) << m_answers->Transcript();
    Command(wxID_PREFERENCES);
    wxTopLevelWindow* preferences = TaskWindow(TaskKind::Preferences);
    ASSERT_NE(preferences, nullptr);
    ASSERT_TRUE(InFront("Preferences"));
    auto* seconds = Control<wxSpinCtrl>(preferences, "clipboardSeconds");
    ASSERT_NE(seconds, nullptr);
    EXPECT_EQ(seconds->GetValue(), 120) << "two minutes unless changed";
    // The idle minutes have the keyboard first; Tab reaches the clipboard's seconds.
    ASSERT_TRUE(Keys({"key", "Tab"}));
    ASSERT_TRUE(seconds->HasFocus());
    ASSERT_TRUE(Keys({"key", "ctrl+a"}));
    ASSERT_TRUE(Keys({"type", "--delay", "15", "10"}));
    ASSERT_TRUE(Keys({"key", "Tab"}));
    EXPECT_EQ(seconds->GetValue(), 10);
    GuiTest::SaveScreenshot("preferences-clipboard", preferences);
    Click(Control<wxButton>(preferences, "ok"));
    ASSERT_TRUE(WaitClosed(TaskKind::Preferences));
    SettingsStore saved(Settings().Path());
    saved.Load();
    EXPECT_EQ(Setting::ClipboardSeconds.Get(saved), 10) << "the setting is saved";

    SelectSites({"News site"});
    Command(IdMenuCopyUsername);
    wxString copied;
    ASSERT_TRUE(ClipboardGuard::ReadText(copied)) << m_answers->Transcript();
    EXPECT_FALSE(copied.empty());
    ASSERT_FALSE(m_answers->Seen().empty());
    EXPECT_TRUE(m_answers->Seen().back().m_message.EndsWith(
        "Your data will be automatically cleared from the clipboard in 10 seconds."))
        << m_answers->Transcript();
    // Well before the two minutes of the default, and within the wait's own limit.
    EXPECT_TRUE(GuiTest::PumpUntil(
        []
        {
            wxString now;
            return !ClipboardGuard::ReadText(now) || now.empty();
        }));

    Setting::ClipboardSeconds.Set(Setting::ClipboardSeconds.Default());
    Settings().Save();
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
