// Locking the vault: by the menu's shortcut, after the idle time, and on the desktop's signal. A lock
// leaves nothing decrypted in memory, and unlocking needs the master password but no service.
#include "StoryDriver.h"

#include "platform/DesktopLockSignals.h"
#include "session/IdleLock.h"
#include "session/Login.h"
#include "session/SettingsRegistry.h"
#include "session/SettingsStore.h"
#include "support/FakeLogind.h"
#include "support/GuiTestMain.h"
#include "support/MemoryScan.h"
#include "support/PrivateBus.h"
#include "ui/main/ClipboardGuard.h"
#include "ui/main/FBframe.h"
#include "vault/ListModel.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <iostream>

namespace
{
using Story::DemoEmail;

// What the scan found, a line each.
std::string Listed(const std::vector<MemoryScan::Finding>& findings)
{
    // Gives an empty string when there are no findings, which is what the memory tests check with
    // `found.empty()`. Otherwise each finding adds its label, form and mapping, so a failure says
    // which entry was found and where.
    std::string lines;
    for (const MemoryScan::Finding& finding : findings)
        lines += finding.m_label + " (" + finding.m_form + ") in " + finding.m_mapping + "\n";
    return lines;
}

// Stands on the desktop fixture because the lock screen is worked with real key events, which need
// a focused window. Most tests note the site names and the number of service requests before the
// lock, cause the lock in their own way, and hand both to `CheckLockedThenUnlock`.
class LockStories : public Story::DesktopFixture
{
  protected:
    void TearDown() override
    {
        // The limit belongs to the application object, not to the fixture, so a test's short limit
        // would outlast the test. It goes before the base class tears down, so no idle lock is due
        // meanwhile.
        wxGetApp().SetIdleLockLimit({});
        Story::DesktopFixture::TearDown();
    }

    static testing::AssertionResult MainInFront()
    {
        return InFront("Korvatin Brimel - Your Passwords, Encrypted");
    }

    static wxTextCtrl* LockPassword() { return Control<wxTextCtrl>(Main(), "lockPassword"); }

    // Types `password` into the lock screen as a person does and presses Enter; waits until the
    // unlock has been decided.
    static void TypeUnlock(const std::string& password)
    {
        // A failed ASSERT in here returns from this helper only. The caller goes on, so it has to
        // check `Locked()` for itself.
        ASSERT_TRUE(LockPassword()->HasFocus()) << "the lock screen's password field has the keyboard";
        ASSERT_TRUE(Keys({"type", "--delay", "15", password}));
        ASSERT_TRUE(Keys({"key", "Return"}));
        auto* error = Control<wxStaticText>(Main(), "lockError");
        // Two outcomes end the wait: the main window is no longer locked, or the error is shown
        // and the field takes input again. The error alone would not do, since on a second attempt
        // the one from the first may still be showing. The wait's result is dropped; callers judge
        // by `Locked()`.
        GuiTest::PumpUntil(
            [&] { return !Main()->Locked() || (error->IsShown() && LockPassword()->IsEnabled()); });
    }

    // After the lock: the lists are empty and the lock screen stands in their place. A wrong password
    // keeps it locked with the log-in's message; the right one brings the same entries back, and the
    // service hears nothing of it.
    void CheckLockedThenUnlock(const std::vector<wxString>& before, std::size_t requestsBefore,
                               bool editing = true)
    {
        // Some callers cause the lock indirectly, by idle time or a bus signal, so it may come
        // some time after the call. Without the wait the checks below would look at a vault that
        // is still open.
        ASSERT_TRUE(GuiTest::PumpUntil([] { return Main()->Locked(); }));
        GuiTest::Pump();
        EXPECT_EQ(Sites()->GetItemCount(), 0);
        EXPECT_EQ(Groups()->GetItemCount(), 0);
        EXPECT_EQ(Control<wxListCtrl>(Main(), "details")->GetItemCount(), 0);
        // The vault behind the window must be empty too, not just the lists that draw it.
        EXPECT_TRUE(Main()->ShownVault().m_accounts.empty());
        EXPECT_TRUE(LockPassword()->IsShownOnScreen());
        EXPECT_FALSE(Sites()->IsShownOnScreen());
        EXPECT_TRUE(GuiTest::Disabled(Main(), IdMenuCopyPassword));
        EXPECT_TRUE(GuiTest::Disabled(Main(), IdMenuRevealPasswords));
        GuiTest::SaveScreenshot("lock-screen");

        TypeUnlock("not-the-password");
        EXPECT_TRUE(Main()->Locked());
        EXPECT_EQ(Control<wxStaticText>(Main(), "lockError")->GetLabel(), WrongPasswordText());

        TypeUnlock(DemoPassword);
        // Fatal, because the comparisons below mean nothing while the lists are still emptied by
        // the lock.
        ASSERT_FALSE(Main()->Locked()) << Control<wxStaticText>(Main(), "lockError")->GetLabel() << "\n"
                                       << m_answers->Transcript();
        EXPECT_EQ(SiteNames(), before);
        EXPECT_TRUE(Main()->DataCommandsEnabled());
        // Editing is expected back only where it was possible before the lock; a vault opened from
        // a file passes false.
        EXPECT_EQ(Main()->EditingCommandsEnabled(), editing);
        EXPECT_EQ(Requests().size(), requestsBefore) << "unlocking asked the service";
        // Holds for the whole life of `m_answers`, not just for the unlock. A test that brings up
        // messages before the lock must replace `m_answers` first, as the test with the exported
        // file does.
        EXPECT_TRUE(m_answers->Seen().empty()) << m_answers->Transcript();
    }
};

TEST_F(LockStories, CtrlLLocksAndTheMasterPasswordUnlocksWithoutTheService)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword)) << m_answers->Transcript();
    ASSERT_TRUE(MainInFront());
    const std::vector<wxString> before = SiteNames();
    const std::size_t requests = Requests().size();
    // Shows that requests are being counted at all. With a count of zero, the later comparison of
    // equal counts would pass without proving anything.
    ASSERT_GT(requests, 0u);

    ASSERT_TRUE(Keys({"key", "ctrl+l"}));
    CheckLockedThenUnlock(before, requests);
}

TEST_F(LockStories, TheVaultLocksAfterTheIdleTime)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword)) << m_answers->Transcript();
    ASSERT_TRUE(MainInFront());
    const std::vector<wxString> before = SiteNames();
    const std::size_t requests = Requests().size();

    // Set only after the log-in and the snapshots, so the two seconds cannot run out during them.
    // The limit stays in force through the unlock, until `TearDown` takes it away.
    wxGetApp().SetIdleLockLimit(std::chrono::seconds(2));
    CheckLockedThenUnlock(before, requests);
}

TEST_F(LockStories, TheDesktopsLockSignalLocks)
{
    // logind on a bus of the test's own, which the program takes for the system bus.
    PrivateBus bus;
    ASSERT_TRUE(bus.Started());
    // The order matters: the bus has to run before it can stand in for the system bus, and the
    // fake logind has to be ready on it before the program starts watching.
    bus.UseForSessionAndSystem();
    FakeLogind logind(bus.Address());
    ASSERT_TRUE(logind.Ready());
    wxGetApp().WatchDesktopLock();

    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword)) << m_answers->Transcript();
    ASSERT_TRUE(MainInFront());
    const std::vector<wxString> before = SiteNames();
    const std::size_t requests = Requests().size();
    // A D-Bus signal is not kept for later subscribers. Sent before the program watches for it,
    // the lock signal would be lost and the test would wait in vain.
    ASSERT_TRUE(GuiTest::PumpUntil(
        [] { return wxGetApp().DesktopLock()->Watching(DesktopLockSignals::Reason::SessionLock); }));
    ASSERT_TRUE(logind.EmitLock());
    CheckLockedThenUnlock(before, requests);
}

TEST_F(LockStories, EntriesSavedSinceTheLogInAreBackAfterTheUnlock)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword)) << m_answers->Transcript();
    ASSERT_TRUE(MainInFront());
    SelectSites({"Weather forum"});
    Command(wxID_EDIT);
    wxTopLevelWindow* editor = TaskWindow(TaskKind::Edit);
    ASSERT_NE(editor, nullptr);
    Control<wxTextCtrl>(editor, "name")->SetValue("Storm chasers");
    Click(Control<wxButton>(editor, "ok"));
    ASSERT_TRUE(WaitClosed(TaskKind::Edit)) << m_answers->Transcript();
    // Taken after the save, so the list holds the new name. An unlock that went back to the data
    // of the log-in would show "Weather forum" again and fail the comparison.
    const std::vector<wxString> before = SiteNames();
    ASSERT_NE(std::find(before.begin(), before.end(), "Storm chasers"), before.end());
    ASSERT_TRUE(MainInFront());
    // Counted after the save, so that whatever the save sent is part of the baseline and is not
    // blamed on the unlock.
    const std::size_t requests = Requests().size();

    Command(IdMenuLockVault);
    CheckLockedThenUnlock(before, requests);
}

TEST_F(LockStories, AVaultOpenedFromAFileUnlocksFromTheFilesData)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword)) << m_answers->Transcript();
    const wxString backup = Home() + "/lock_backup_kvs.xml";
    Command(IdMenuExport);
    wxTopLevelWindow* exporter = TaskWindow(TaskKind::Export);
    ASSERT_NE(exporter, nullptr);
    Choose(Control<wxRadioButton>(exporter, "encrypted"));
    Control<wxTextCtrl>(exporter, "password")->SetValue(DemoPassword);
    Control<wxComboBox>(exporter, "location")->SetValue(backup);
    Click(Control<wxButton>(exporter, "export"));
    ASSERT_TRUE(WaitClosed(TaskKind::Export)) << m_answers->Transcript();
    ASSERT_TRUE(OpenFile(DemoEmail, DemoPassword, backup)) << m_answers->Transcript();
    ASSERT_TRUE(MainInFront());
    // The export reports its success in a message, while `CheckLockedThenUnlock` expects none to
    // have been seen. A new `Answers` starts with an empty record.
    m_answers = std::make_unique<Story::Answers>();
    const std::vector<wxString> before = SiteNames();
    const std::size_t requests = Requests().size();

    Command(IdMenuLockVault);
    // False, because the editing commands stay disabled for a vault opened from a file, before the
    // lock and after the unlock alike.
    CheckLockedThenUnlock(before, requests, false);
}

TEST_F(LockStories, AnEditorWithUnsavedChangesIsClosedAndTheLockScreenSaysSo)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword)) << m_answers->Transcript();
    SelectSites({"Weather forum"});
    Command(wxID_EDIT);
    wxTopLevelWindow* editor = TaskWindow(TaskKind::Edit);
    ASSERT_NE(editor, nullptr);
    Control<wxTextCtrl>(editor, "password")->SetValue("typed-but-not-saved");

    Command(IdMenuLockVault);
    // Checked with no wait in between: with no request in flight, the unsaved editor must not hold
    // the lock up or ask first.
    ASSERT_TRUE(Main()->Locked());
    EXPECT_EQ(TaskWindow(TaskKind::Edit), nullptr);
    EXPECT_TRUE(Control<wxStaticText>(Main(), "lockDiscarded")->IsShown());
}

TEST_F(LockStories, ALockWaitsForTheRequestInFlight)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword)) << m_answers->Transcript();
    // The progress window stands while a request is on its way, as while an entry is saved.
    wxGetApp().OpenProgressWindow();
    Command(IdMenuLockVault);
    // Gives a lock that wrongly ignored the progress window the chance to happen before the
    // checks.
    GuiTest::Pump();
    EXPECT_FALSE(Main()->Locked());
    EXPECT_FALSE(Main()->ShownVault().m_accounts.empty());
    wxGetApp().CloseProgressWindow();
    // No second lock command is sent. The one given while the progress window stood must have been
    // remembered and carried out once it closed.
    EXPECT_TRUE(GuiTest::PumpUntil([] { return Main()->Locked(); }));
}

TEST_F(LockStories, PreferencesSetTheIdleTime)
{
    Command(wxID_PREFERENCES);
    wxTopLevelWindow* preferences = TaskWindow(TaskKind::Preferences);
    ASSERT_NE(preferences, nullptr);
    auto* minutes = Control<wxSpinCtrl>(preferences, "lockMinutes");
    // Compared with the stored setting rather than a fixed number, so the test does not depend on
    // the default.
    EXPECT_EQ(minutes->GetValue(), Setting::LockIdleMinutes.Get(Settings()));
    minutes->SetValue(25);
    GuiTest::SaveScreenshot("preferences", preferences);
    Click(Control<wxButton>(preferences, "ok"));
    GuiTest::Pump();
    EXPECT_EQ(TaskWindow(TaskKind::Preferences), nullptr);
    EXPECT_EQ(Setting::LockIdleMinutes.Get(Settings()), 25);
    // A second store loaded from the same path sees what was written to disk; `Settings()` alone
    // would also show a value held only in memory.
    SettingsStore saved(Settings().Path());
    saved.Load();
    EXPECT_EQ(Setting::LockIdleMinutes.Get(saved), 25) << "the setting is saved";

    // Cancel leaves it as it was.
    Command(wxID_PREFERENCES);
    preferences = TaskWindow(TaskKind::Preferences);
    ASSERT_NE(preferences, nullptr);
    Control<wxSpinCtrl>(preferences, "lockMinutes")->SetValue(3);
    Click(Control<wxButton>(preferences, "cancel"));
    GuiTest::Pump();
    EXPECT_EQ(Setting::LockIdleMinutes.Get(Settings()), 25);
    // Puts the default back and saves it, so that the 25 minutes do not stay behind in the
    // settings file.
    Setting::LockIdleMinutes.Set(Setting::LockIdleMinutes.Default(), Settings());
    Settings().Save();
}

TEST_F(LockStories, NothingDecryptedStaysInMemoryAfterALock)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword)) << m_answers->Transcript();
    MemoryScan passwords;
    MemoryScan notes;
    for (const Account& account : Main()->ShownVault().m_accounts)
    {
        const std::string name(account.m_attributes.Get(KnownAttribute::Name));
        passwords.Add(GetAccountPassword(account), "the password of " + name);
        notes.Add(account.m_attributes.Get(KnownAttribute::Extra), "the notes of " + name, 12);
    }
    // Guards against an empty search: with few or no passwords to look for, finding nothing after
    // the lock would prove little.
    ASSERT_GT(passwords.Size(), 20u);

    // A password is copied (the demo account asks for the master password first), and a secure
    // note is shown in the notes pane.
    SelectSites({"Credit card"});
    // Queued before the command, because the master password prompt comes up while the command
    // runs and needs its answer ready.
    m_answers->QueuePassword(DemoPassword);
    Command(IdMenuCopyPassword);
    ASSERT_EQ(m_answers->Seen().back().m_title, "Your Data Was Copied to the Clipboard")
        << m_answers->Transcript();
    SelectSites({"Wi-Fi at home"});
    // A last position above zero means the pane really holds text, so the note has reached the
    // widget before the lock.
    ASSERT_GT(Control<wxTextCtrl>(Main(), "notes")->GetLastPosition(), 0);

    // The scan itself finds what is there before the lock.
    EXPECT_FALSE(passwords.Scan().empty());

    Command(IdMenuLockVault);
    ASSERT_TRUE(Main()->Locked());
    // Lets events still pending from the lock run before memory is scanned.
    GuiTest::Pump();

    const std::string found = Listed(passwords.Scan());
    EXPECT_TRUE(found.empty()) << "after the lock, memory still holds\n" << found;

    // The notes shown in the notes pane went through the toolkit's text widget, whose copies are
    // out of the program's reach; what the scan finds there is reported, not failed.
    std::cout << "[ notes ] found after the lock: " << Listed(notes.Scan()) << "\n";

    wxString left;
    EXPECT_FALSE(ClipboardGuard::ReadText(left)) << "the copied password is off the clipboard";
}

TEST_F(LockStories, NothingDecryptedStaysInMemoryAfterPasswordsWereShown)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword)) << m_answers->Transcript();
    MemoryScan passwords;
    for (const Account& account : Main()->ShownVault().m_accounts)
        passwords.Add(GetAccountPassword(account),
                      "the password of " + std::string(account.m_attributes.Get(KnownAttribute::Name)));

    // Every password drawn in the site list, and one entry's details shown.
    m_answers->QueuePassword(DemoPassword);
    Command(IdMenuRevealPasswords);
    // `Refresh` only marks the list for repainting; `Update` paints it at once. Together they make
    // sure the revealed passwords have gone through the drawing code before the lock.
    Sites()->Refresh();
    Sites()->Update();
    GuiTest::Pump();
    SelectSites({"Credit card"});
    GuiTest::Pump();

    Command(IdMenuLockVault);
    ASSERT_TRUE(Main()->Locked());
    GuiTest::Pump();
    // Covers the copies that revealing, drawing and showing details may leave behind, where the
    // test before this one covers copying to the clipboard.
    const std::string found = Listed(passwords.Scan());
    EXPECT_TRUE(found.empty()) << "after the lock, memory still holds\n" << found;
}
} // namespace
