// Making good passwords: the editor's generator and strength meter, saved to the service.
#include "StoryDriver.h"

#include "support/GuiTestMain.h"
#include "ui/main/FBframe.h"
#include "ui/main/SecurityReportWindow.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <map>
#include <set>

namespace
{
using Story::DemoEmail;

// Covers password quality from two sides. The first story follows one password through the editor:
// the meter reacts to typing, the generator replaces the text, and the saved value is read back
// through Stored(). The second opens the security report, waits until it has finished, gathers its
// rows by entry and opens one entry from there. Both rely on the weak password that the demo vault
// holds for "News site".
class HealthStories : public Story::DesktopFixture
{
};

TEST_F(HealthStories, TheGeneratorFillsThePasswordTheMeterFollowsAndTheSaveReachesTheService)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword)) << m_answers->Transcript();
    SelectSites({"News site"});
    Command(wxID_EDIT);
    wxTopLevelWindow* editor = TaskWindow(TaskKind::Edit);
    ASSERT_NE(editor, nullptr);
    auto* password = Control<wxTextCtrl>(editor, "password");
    auto* word = Control<wxStaticText>(editor, "strengthWord");
    auto* bar = Control<wxGauge>(editor, "strengthBar");
    ASSERT_EQ(password->GetValue(), "headline!!");
    const wxString weakWord = word->GetLabel();
    EXPECT_LE(bar->GetValue(), 2) << weakWord;

    // Typing changes the meter at once.
    password->SetValue("a");
    GuiTest::Pump();
    EXPECT_EQ(bar->GetValue(), 0);
    EXPECT_TRUE(word->GetLabel().StartsWith("Poor")) << word->GetLabel();

    Click(Control<wxButton>(editor, "generate"));
    GuiTest::Pump();
    // Searched without a parent, so the generator is found wherever it sits among the program's
    // windows.
    wxWindow* generator = wxWindow::FindWindowByName("generator");
    ASSERT_NE(generator, nullptr);
    // Read before the generator's button is pressed, so the same text can be compared with the
    // password field and later with the stored entry.
    const wxString preview = Control<wxTextCtrl>(generator, "genPreview")->GetValue();
    EXPECT_EQ(preview.length(), 20u);
    GuiTest::SaveScreenshot("editor-generator");
    Click(Control<wxButton>(generator, "genUse"));
    GuiTest::Pump();
    EXPECT_EQ(password->GetValue(), preview);
    // The bar's value and the word must move together: 0 with "Poor" for "a", 4 with "Excellent"
    // for the generated password.
    EXPECT_EQ(bar->GetValue(), 4);
    EXPECT_TRUE(word->GetLabel().StartsWith("Excellent")) << word->GetLabel();
    GuiTest::SaveScreenshot("editor-strength", editor);

    Click(Control<wxButton>(editor, "ok"));
    ASSERT_TRUE(WaitClosed(TaskKind::Edit)) << m_answers->Transcript();
    const Vault stored = Stored();
    const Account* saved = FindByName(stored, "News site");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(wxString::FromUTF8(std::string(GetAccountPassword(*saved))), preview);
}

TEST_F(HealthStories, TheSecurityReportListsTheVaultsCasesAndOpensAnEntry)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword)) << m_answers->Transcript();
    Command(IdMenuSecurityReport);
    auto* window = dynamic_cast<SecurityReportWindow*>(TaskWindow(TaskKind::Report));
    ASSERT_NE(window, nullptr);
    // The rows are read only after the report says it has finished; an earlier look could miss
    // cases.
    ASSERT_TRUE(GuiTest::PumpUntil([window] { return window->Finished(); }));
    GuiTest::SaveScreenshot("security-report", window);

    auto* rows = Control<wxListCtrl>(window, "reportRows");
    // Maps an entry's name (column 1) to the set of its cases (column 3), since one entry may fill
    // several rows.
    std::map<wxString, std::set<wxString>> found;
    for (long row = 0; row < rows->GetItemCount(); ++row)
        found[rows->GetItemText(row, 1)].insert(rows->GetItemText(row, 3));
    // Indexing the map with a missing name adds an empty set, so an entry that is not reported
    // fails the check with a count of 0.
    EXPECT_TRUE(found["News site"].count("Weak password")) << "the demo's weakest password";
    EXPECT_TRUE(found["Weather forum"].count("Sent over plain http"));
    // Holds when the entry is not in the report and also when it is listed for other cases only.
    EXPECT_FALSE(found.count("Marketing Twitter") && found["Marketing Twitter"].count("Weak password"));
    const wxString summary = Control<wxStaticText>(window, "reportSummary")->GetLabel();
    EXPECT_NE(summary.Find("shared with you"), wxNOT_FOUND) << summary;
    // Looks through each cell for the password of "News site", which is known to be in the report.
    for (long row = 0; row < rows->GetItemCount(); ++row)
        for (int column = 0; column < rows->GetColumnCount(); ++column)
            EXPECT_EQ(rows->GetItemText(row, column).Find("headline!!"), wxNOT_FOUND)
                << "no password is shown";

    // A double-click opens that entry in the editor.
    long newsRow = -1;
    // Stops at the first match, because newsRow is then no longer negative.
    for (long row = 0; row < rows->GetItemCount() && newsRow < 0; ++row)
        if (rows->GetItemText(row, 1) == "News site")
            newsRow = row;
    ASSERT_GE(newsRow, 0);
    // The event is built by hand and sent to the list's handler in place of a real double-click;
    // m_itemIndex tells the handler which row was meant.
    wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, rows->GetId());
    activated.SetEventObject(rows);
    activated.m_itemIndex = newsRow;
    rows->GetEventHandler()->ProcessEvent(activated);
    GuiTest::Pump();
    wxTopLevelWindow* editor = TaskWindow(TaskKind::Edit);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Control<wxTextCtrl>(editor, "name")->GetValue(), "News site");
}
} // namespace
