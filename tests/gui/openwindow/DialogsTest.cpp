/*
 * Checks the multifactor prompts and takes pictures of the open and progress windows. The dialogs
 * live on the stack and are shown with Show(), not modally, so a test can fill fields and read
 * results while they are open.
 */
#include "OpenWindowHarness.h"
#include "support/GuiTestMain.h"

#include "ground/PropertyStore.h"
#include "ui/app/App.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/dialogs/Frameopen.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/hyperlink.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
class Dialogs : public testing::Test
{
  protected:
    // LostDeviceTarget() is expected to start with this prefix, so it has to be set before a
    // dialog is asked for its link.
    void SetUp() override { Properties().SetString("URLPrefix2", "https://korvatin.com/"); }
    void TearDown() override { CloseTaskWindows(); }
};
} // namespace

TEST_F(Dialogs, GridLabelsComeFromTheChallengeAndTypingMovesOn)
{
    // The double space must not yield an empty label: if it did, label 3 would be A7 instead of
    // J0.
    Dialoggrid grid("grid@example.com", "C4  H1 A7 J0 B2");
    EXPECT_EQ(grid.Label(0), "C4");
    EXPECT_EQ(grid.Label(3), "J0");
    // A challenge with too few coordinates still labels each cell, here with C0 and D0 for the
    // third and fourth.
    Dialoggrid shortGrid("", "C4 H1");
    EXPECT_EQ(shortGrid.Label(1), "H1");
    EXPECT_EQ(shortGrid.Label(2), "C0");
    EXPECT_EQ(shortGrid.Label(3), "D0");

    grid.Show();
    GuiTest::Pump();
    grid.Cell(1)->SetFocus();
    grid.Cell(1)->SetValue("k"); // the change event moves the focus on
    GuiTest::Pump();
    EXPECT_EQ(wxWindow::FindFocus(), grid.Cell(2));
    // The last cell has no successor, so the focus goes to the button. Cells 0 and 2 are still
    // empty, which keeps the grid incomplete.
    grid.Cell(3)->SetValue("x");
    GuiTest::Pump();
    EXPECT_EQ(wxWindow::FindFocus(), grid.AuthenticateButton());
    EXPECT_FALSE(grid.IsComplete());
    // ChangeValue() sends no text event, unlike SetValue(), so these two cells are filled without
    // moving the focus.
    grid.Cell(0)->ChangeValue("a");
    grid.Cell(2)->ChangeValue("7");
    EXPECT_TRUE(grid.IsComplete());
    // Each cell value is followed by a comma, the last one included.
    EXPECT_EQ(grid.GetResponse(), "a,k,7,x,");
    GuiTest::SaveScreenshot("dialog_grid");
    grid.Hide();
}

TEST_F(Dialogs, YubikeyAndGoogleAuthenticatorPrompts)
{
    Dialogyubikey yubikey("a b@example.com", "yubikey");
    // 43 and 44 characters are the two sides of the length limit.
    yubikey.CodeField()->ChangeValue(wxString(43, 'c'));
    EXPECT_FALSE(yubikey.IsCodeValid());
    yubikey.CodeField()->ChangeValue(wxString(44, 'c'));
    EXPECT_TRUE(yubikey.IsCodeValid());
    // The user name is form-encoded: the space becomes + and the @ becomes %40.
    EXPECT_EQ(yubikey.LostDeviceTarget(),
              "https://korvatin.com/lostkey.php?cmd=sendemail&username=a+b%40example.com&type=yubikey");
    yubikey.Show();
    yubikey.CodeField()->ChangeValue(wxEmptyString);
    GuiTest::SaveScreenshot("dialog_yubikey");
    yubikey.Hide();

    // The same class serves both prompts; the second argument changes the title and drops the
    // length rule.
    Dialogyubikey google("g@example.com", "googleauth");
    EXPECT_EQ(google.GetTitle(), "Google Authenticator Multifactor Authentication");
    EXPECT_TRUE(google.IsCodeValid()); // any length, also empty
    google.Show();
    GuiTest::SaveScreenshot("dialog_googleauth");
    EXPECT_TRUE(google.CodeField()->IsShown());
    google.Hide();
}

TEST_F(Dialogs, MireloPromptAndTheHiddenLinkWithoutUserName)
{
    Dialogmirelo mirelo("m@example.com", false);
    EXPECT_FALSE(mirelo.HasCode());
    mirelo.CodeField()->ChangeValue("123456");
    EXPECT_TRUE(mirelo.HasCode());
    EXPECT_EQ(mirelo.GetCode(), "123456");
    EXPECT_EQ(mirelo.LostDeviceTarget(),
              "https://korvatin.com/mirelodisable.php?cmd=sendemail&username=m%40example.com");
    mirelo.CodeField()->ChangeValue(wxEmptyString);
    mirelo.Show();
    GuiTest::SaveScreenshot("dialog_mirelo");
    mirelo.Hide();

    Dialogmirelo offline("", true);
    offline.Show();
    GuiTest::Pump();
    wxWindowList children = offline.GetChildren();
    for (wxWindow* child : children)
    {
        if (auto* link = dynamic_cast<wxHyperlinkCtrl*>(child))
        {
            // IsShown() reports the link's own flag, not that of its parent, so false means the
            // link itself was hidden although the dialog is open.
            EXPECT_FALSE(link->IsShown());
        }
    }
    GuiTest::SaveScreenshot("dialog_mirelo_offline");
    offline.Hide();
}

TEST_F(Dialogs, ScreenshotsOfTheOpenAndProgressWindows)
{
    if (!GuiTest::ScreenshotsWanted())
        GTEST_SKIP() << "set BRIMEL_SCREENSHOT_DIR to save pictures of the windows";
    RecordingScope recording;
    TestCaller caller;
    Frameopen* window = OpenOpenWindow(caller);
    // The window is used right below, so a null result has to end the test here.
    ASSERT_NE(window, nullptr);
    window->EmailField()->SetValue("demo@example.com");
    window->MarkPasswordError(
        _("This password is incorrect.\nPlease enter a correct password\nand double check your email."));
    GuiTest::SaveScreenshot("open_window_marker");
    wxGetApp().OpenProgressWindow();
    GuiTest::SaveScreenshot("progress_window");
    wxGetApp().CloseProgressWindow();
}
