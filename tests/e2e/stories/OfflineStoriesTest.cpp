// The offline copy: kept at the log-in, offered by the open window when the service cannot be
// reached, and opened to read with the editing commands off.
#include "StoryDriver.h"

#include "session/OfflineCopy.h"
#include "session/SettingsRegistry.h"
#include "session/SettingsStore.h"
#include "support/GuiTestMain.h"
#include "ui/main/FBframe.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
using Story::DemoEmail;

class OfflineStories : public Story::DesktopFixture
{
  protected:
    // The copies in the folder that belong to the demo address. Fixture::SetUp removes that
    // folder, so whatever is found here comes from log-ins of the running test.
    static std::vector<OfflineCopy::Kept> Kept()
    {
        return OfflineCopy::Copies(OfflineCopy::Folder(), DemoEmail);
    }

    // The open window with the log-in typed in and Open pressed, the service gone.
    wxTopLevelWindow* TryLogIn()
    {
        // Unlike LogIn(), this neither waits for the open window to close nor reports success,
        // because the window is expected to stay and make its offer.
        Command(IdMenuOpen);
        wxTopLevelWindow* window = TaskWindow(TaskKind::Open);
        if (window == nullptr)
            return nullptr;
        Choose(Control<wxRadioButton>(window, "online"));
        Control<wxComboBox>(window, "email")->SetValue(DemoEmail);
        Control<wxTextCtrl>(window, "password")->SetValue(DemoPassword);
        Click(Control<wxButton>(window, "open"));
        // The progress window may go before the offer is laid out, so a second wait follows for
        // the button. Both results are dropped; the caller asserts that the button is on screen.
        GuiTest::PumpUntil([] { return TaskWindow(TaskKind::Progress) == nullptr; });
        GuiTest::PumpUntil([window]
                           { return Control<wxButton>(window, "openofflinecopy")->IsShownOnScreen(); });
        return window;
    }
};
} // namespace

TEST_F(OfflineStories, WithTheServiceStoppedTheOfflineCopyOpensToRead)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword)) << m_answers->Transcript();
    // Taken while the service still answers, so that the names read from the offline copy can be
    // compared with the real ones.
    const std::vector<wxString> names = SiteNames();
    const std::vector<OfflineCopy::Kept> kept = Kept();
    ASSERT_EQ(kept.size(), 1u) << "the log-in keeps a copy";

    m_server->Stop();
    wxTopLevelWindow* window = TryLogIn();
    ASSERT_NE(window, nullptr);
    auto* offer = Control<wxButton>(window, "openofflinecopy");
    ASSERT_TRUE(offer->IsShownOnScreen()) << m_answers->Transcript();
    // The date comes from the kept copy itself, so the label and the status bar are checked
    // against the same moment however long the test takes.
    const wxString date = OfflineCopy::DateText(kept.front().m_written);
    EXPECT_EQ(offer->GetLabel(), "Open my offline copy from " + date);
    EXPECT_TRUE(Control<wxStaticText>(window, "offlinemessage")->GetLabel().Contains("frameopen("));
    // The list covers the whole test, so the first log-in must have passed without a box as well.
    EXPECT_TRUE(m_answers->Seen().empty())
        << "the message stands next to the offer, not in a box: " << m_answers->Transcript();
    ASSERT_TRUE(InFront("Open Encrypted Data"));
    EXPECT_TRUE(offer->HasFocus());
    // The pointer out of the way, so that no tooltip covers the picture.
    Keys({"mousemove", "1590", "990"});
    GuiTest::SaveScreenshot("open-offline-copy", window);

    // The offer has the keyboard: the space bar presses it.
    ASSERT_TRUE(Keys({"key", "space"}));
    ASSERT_TRUE(WaitClosed(TaskKind::Open)) << m_answers->Transcript();
    EXPECT_EQ(SiteNames(), names);
    // The two switches are separate: an offline copy can be read and copied from, but not changed.
    EXPECT_TRUE(Main()->DataCommandsEnabled());
    EXPECT_FALSE(Main()->EditingCommandsEnabled());
    EXPECT_FALSE(Main()->GetMenuBar()->IsEnabled(IdMenuAddSite));
    EXPECT_TRUE(StatusText(0).Contains("Offline copy of " + date)) << StatusText(0);
    EXPECT_TRUE(StatusText(0).Contains(DemoEmail));
    GuiTest::SaveScreenshot("offline-copy-open");

    // Locked and unlocked, it is still the offline copy.
    Command(IdMenuLockVault);
    // Asserted because the unlock controls below have a purpose only on a locked window.
    ASSERT_TRUE(Main()->Locked());
    Control<wxTextCtrl>(Main(), "lockPassword")->SetValue(DemoPassword);
    Click(Control<wxButton>(Main(), "unlock"));
    ASSERT_TRUE(GuiTest::PumpUntil([] { return !Main()->Locked(); }));
    EXPECT_FALSE(Main()->EditingCommandsEnabled());
    EXPECT_TRUE(StatusText(0).Contains("Offline copy of " + date)) << StatusText(0);
}

TEST_F(OfflineStories, PreferencesTurnTheCopyOffAndTheConnectivityMessageStandsAlone)
{
    Command(wxID_PREFERENCES);
    wxTopLevelWindow* preferences = TaskWindow(TaskKind::Preferences);
    ASSERT_NE(preferences, nullptr);
    auto* keep = Control<wxCheckBox>(preferences, "keepOfflineCopy");
    EXPECT_TRUE(keep->GetValue()) << "on for a new installation";
    // SetValue sends no event; the new state takes effect through the click on the ok button.
    keep->SetValue(false);
    Click(Control<wxButton>(preferences, "ok"));
    GuiTest::Pump();
    // A second store loaded from the same path reads the file, so the check fails if the ok button
    // changed the settings in memory alone.
    SettingsStore saved(Settings().Path());
    saved.Load();
    EXPECT_FALSE(Setting::KeepOfflineCopy.Get(saved)) << "the setting is saved";

    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword)) << m_answers->Transcript();
    EXPECT_TRUE(Kept().empty()) << "no copy is kept";

    m_server->Stop();
    // False here means that the open window is still up after the progress window has gone, which
    // the lines below rely on.
    EXPECT_FALSE(LogIn(DemoEmail, DemoPassword));
    EXPECT_TRUE(m_answers->SawMessage("frameopen(")) << m_answers->Transcript();
    wxTopLevelWindow* window = TaskWindow(TaskKind::Open);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Control<wxButton>(window, "openofflinecopy")->IsShownOnScreen());

    // The settings are shared by the stories in this process and TearDown does not reset them, so
    // the default is put back and written for the next one.
    Setting::KeepOfflineCopy.Set(true, Settings());
    Settings().Save();
}
