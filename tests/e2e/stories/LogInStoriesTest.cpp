// Logging in online with the demo account and working with what the main window shows.
#include "StoryDriver.h"

#include "session/ListColumns.h"
#include "support/GuiTestMain.h"
#include "ui/main/ClipboardGuard.h"
#include "ui/main/FBframe.h"
#include "vault/ListModel.h"

#include <wx/srchctrl.h>

#include <algorithm>

namespace
{
using Story::DemoEmail;

class LogInStories : public Story::Fixture
{
};

std::vector<wxString> Lowered(std::vector<wxString> texts)
{
    for (wxString& text : texts)
        text.MakeLower();
    return texts;
}
} // namespace

TEST_F(LogInStories, DemoVaultShowsAsSeededAndCanBeSearchedSortedCopiedAndRevealed)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword));
    EXPECT_TRUE(m_answers->Seen().empty());
    EXPECT_EQ(StatusText(0), DemoEmail);
    EXPECT_TRUE(Main()->DataCommandsEnabled());
    EXPECT_EQ(SiteNames(), SeedNames());

    // The group list holds the seed's groups and the shared folders with their counts.
    std::vector<wxString> groups;
    for (long row = 0; row < Groups()->GetItemCount(); ++row)
        groups.push_back(Groups()->GetItemText(row, 0));
    for (const char* group : {"Banking", "Travel", "Marketing Team", "Finance (read-only)"})
        EXPECT_NE(std::find(groups.begin(), groups.end(), group), groups.end()) << group;

    // Search: every row found mentions the text somewhere the search looks.
    auto* search = Control<wxSearchCtrl>(Main(), "search");
    search->SetValue("passport");
    GuiTest::Pump();
    EXPECT_EQ(SiteNames(), std::vector<wxString>{"Passport"});
    search->SetValue(wxEmptyString);
    GuiTest::Pump();
    EXPECT_EQ(SiteNames(), SeedNames());

    // Sorting by name, then the other way round.
    wxListEvent header(wxEVT_LIST_COL_CLICK, Sites()->GetId());
    header.SetEventObject(Sites());
    header.m_col = SiteColumn(SiteListColumns().Heading(SiteColumnId::Name));
    Sites()->GetEventHandler()->ProcessEvent(header);
    GuiTest::Pump();
    std::vector<wxString> first = Lowered(SiteColumnTexts(SiteListColumns().Heading(SiteColumnId::Name)));
    Sites()->GetEventHandler()->ProcessEvent(header);
    GuiTest::Pump();
    std::vector<wxString> second = Lowered(SiteColumnTexts(SiteListColumns().Heading(SiteColumnId::Name)));
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()) || std::is_sorted(first.rbegin(), first.rend()));
    std::reverse(second.begin(), second.end());
    EXPECT_EQ(first, second);

    // Copying a password puts it on the X clipboard; the (shortened) clear timer takes it off.
    wxGetApp().Clipboard()->SetClearSeconds(1);
    // The demo account asks for the master password again before a password is copied.
    SelectSites({"News site"});
    m_answers->QueuePassword(DemoPassword);
    Command(IdMenuCopyPassword);
    wxString copied;
    ASSERT_TRUE(ClipboardGuard::ReadText(copied)) << m_answers->Transcript();
    EXPECT_EQ(copied, "headline!!");
    EXPECT_EQ(m_answers->Seen().back().m_title, "Your Data Was Copied to the Clipboard");
    EXPECT_TRUE(GuiTest::PumpUntil(
        []
        {
            wxString now;
            return !ClipboardGuard::ReadText(now) || now.empty();
        }));
    wxGetApp().Clipboard()->SetClearSeconds(120);

    // A protected entry asks for the master password before its password is copied.
    const std::size_t before = m_answers->Seen().size();
    SelectSites({"Crypto wallet"});
    m_answers->QueuePassword(DemoPassword);
    Command(IdMenuCopyPassword);
    ASSERT_TRUE(ClipboardGuard::ReadText(copied));
    EXPECT_EQ(copied, "seed: abandon ability able about");
    EXPECT_EQ(m_answers->Seen().size(), before + 2); // the reprompt, then the confirmation

    // Reveal shows the passwords in the list after the reprompt.
    const long row = SiteRow("News site");
    const int passwordColumn = SiteColumn(SiteListColumns().Heading(SiteColumnId::Password));
    EXPECT_NE(Sites()->GetItemText(row, passwordColumn), "headline!!");
    m_answers->QueuePassword(DemoPassword);
    Command(IdMenuRevealPasswords);
    EXPECT_EQ(Sites()->GetItemText(SiteRow("News site"), passwordColumn), "headline!!");
}
