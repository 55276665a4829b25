// Making good passwords: the editor's generator and strength meter, saved to the service.
#include "StoryDriver.h"

#include "support/GuiTestMain.h"
#include "ui/main/FBframe.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
using Story::DemoEmail;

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
    wxWindow* generator = wxWindow::FindWindowByName("generator");
    ASSERT_NE(generator, nullptr);
    const wxString preview = Control<wxTextCtrl>(generator, "genPreview")->GetValue();
    EXPECT_EQ(preview.length(), 20u);
    GuiTest::SaveScreenshot("editor-generator");
    Click(Control<wxButton>(generator, "genUse"));
    GuiTest::Pump();
    EXPECT_EQ(password->GetValue(), preview);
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
} // namespace
