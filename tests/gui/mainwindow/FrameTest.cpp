/*
 * Drives a real main window through its lists, menus and tool bar and checks what the user would
 * then see: row texts, order, colours, arrows, enabled commands and the notes and details panes.
 * The usual path is to load the sample vault, select rows in the group list, let the site list
 * refill, and read the cells or the underlying accounts back. Each test gets its own window from
 * the fixture, so sort order, selection and hover start fresh. Selections and loads are followed
 * by a pump of the event loop before results are read, while mouse and header events are handed
 * straight to their handlers. The last test ends a child process to check the exit status.
 */
#include "FrameProbe.h"
#include "SampleVault.h"
#include "vault/SecretText.h"

#include "ground/AppProperties.h"
#include "ground/PropertyStore.h"
#include "ui/app/App.h"
#include "ui/main/Colours.h"
#include "vault/ListModel.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <memory>

namespace
{
// Adds the steps shared by the tests to the plain FrameProbe window. The window starts without
// data, so a test that needs rows calls Load first and SelectGroup after it.
class FrameTest : public FrameFixture<>
{
  protected:
    // Leaves the window as a load leaves it: "Search Results" is selected and lists 39 sites. A
    // test that wants the rows of one group has to select that group itself.
    void Load()
    {
        m_frame->ShowVault(SampleVault::Make());
        GuiTest::Pump();
    }

    // Reads the site list through its own CellText, so the result is the text as shown, for
    // example "********" for a masked password. Tests that need the real value go through Rows()
    // and the account instead. Column 1 is the name, 2 the user name, 3 the password, 4 the URL
    // and 5 the modified time.
    std::vector<wxString> SiteColumn(int column) const
    {
        std::vector<wxString> texts;
        for (long row = 0; row < m_frame->m_listsites->GetItemCount(); ++row)
            texts.push_back(m_frame->m_listsites->CellText(row, column));
        return texts;
    }

    // The name must match the cell exactly, including the space at the end of "Applications " and
    // "Secure Notes ". Any other selected group is deselected, so the site list shows this group
    // alone.
    void SelectGroup(const wxString& name)
    {
        long row = FrameProbe::FindRow(m_frame->m_listgroups, name);
        // A failed ASSERT returns from this helper only; the calling test runs on with the
        // selection it had before.
        ASSERT_NE(row, -1) << name;
        FrameProbe::Select(m_frame->m_listgroups, {row});
    }
};

// Gives the order the lists are expected to have, with direction 1 for ascending and -1 for
// descending. The argument is a copy, so the caller's texts keep their order.
std::vector<wxString> Sorted(std::vector<wxString> texts, int direction)
{
    // Multiplying by direction flips the sign of the comparison: a result of -1 puts a first when
    // ascending, but becomes 1 and puts b first when descending. Equal texts give 0 both ways, so
    // neither counts as less and the stable sort keeps them in the order they came.
    std::stable_sort(texts.begin(), texts.end(),
                     [direction](const wxString& a, const wxString& b)
                     { return CompareText(a, b) * direction < 0; });
    return texts;
}

TEST_F(FrameTest, FileMenuHoldsOpenExportLockExitAndTheToolBarNoRefresh)
{
    wxMenu* file = m_frame->m_menufile;
    // Separators count as menu items: four commands and two separators make six.
    ASSERT_EQ(file->GetMenuItemCount(), 6u);
    const wxMenuItemList& items = file->GetMenuItems();
    std::vector<int> ids;
    // A separator becomes -1, so that one comparison covers the commands, their order and the
    // places of the separators.
    for (wxMenuItem* item : items)
        ids.push_back(item->IsSeparator() ? -1 : item->GetId());
    EXPECT_EQ(ids, (std::vector<int>{IdMenuOpen, -1, IdMenuExport, -1, IdMenuLockVault, IdMenuExit}));
    wxMenuItem* open = file->FindItem(IdMenuOpen);
    EXPECT_EQ(open->GetItemLabelText(), "Open Encrypted Data...");
    // GetAccel returns a new object that belongs to the caller, so a unique_ptr takes it.
    std::unique_ptr<wxAcceleratorEntry> accelerator(open->GetAccel());
    ASSERT_TRUE(accelerator);
    EXPECT_EQ(accelerator->GetKeyCode(), 'O');
    EXPECT_EQ(accelerator->GetFlags(), wxACCEL_CTRL);
    std::unique_ptr<wxAcceleratorEntry> lock(file->FindItem(IdMenuLockVault)->GetAccel());
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->GetKeyCode(), 'L');
    EXPECT_EQ(lock->GetFlags(), wxACCEL_CTRL);
    EXPECT_NE(m_frame->m_toolbar->FindById(IdToolLockVault), nullptr);
    // These lookups return null for an id that is not there, which is how the absence of a command
    // is checked.
    EXPECT_EQ(m_frame->m_toolbar->FindById(IdToolRefresh), nullptr);
    EXPECT_EQ(m_frame->m_menubar->FindItem(IdMenuRefresh), nullptr);
    EXPECT_EQ(m_frame->m_menubar->FindItem(IdMenuInstaller), nullptr);
    // The tool and status texts that differ on purpose.
    EXPECT_EQ(m_frame->m_toolbar->GetToolShortHelp(IdToolCopyUrl), "Copy the URL to the clipboard");
    EXPECT_EQ(m_frame->m_toolbar->GetToolLongHelp(IdToolCopyUrl), "Copy the URL name to the clipboard");
    EXPECT_EQ(m_frame->m_menubar->GetHelpString(IdMenuCopyUsername),
              "Copy the username name to the clipboard");
    // The search field must be a child of the tool bar to be hidden, shown and kept together with
    // it.
    EXPECT_EQ(m_frame->m_searchctrl->GetParent(), m_frame->m_toolbar);
}

// Walks through the combinations of the two EnableCommands arguments. Data commands follow the
// first argument alone, editing commands need both, and the last two lists stay enabled in every
// case.
TEST_F(FrameTest, CommandsWaitForDataAndEditingForTheService)
{
    wxMenuBar* menus = m_frame->m_menubar;
    wxToolBar* tools = m_frame->m_toolbar;
    const int dataCommands[] = {IdMenuExport,    IdMenuCopyUsername, IdMenuCopyPassword,  IdMenuCopyUrl,
                                IdMenuCopyNotes, IdMenuCopySiteName, IdMenuCopyGroupName, IdMenuLockVault};
    const int editCommands[] = {IdMenuAddSite, IdMenuAddSecureNote, wxID_EDIT, wxID_DELETE};
    const int alwaysCommands[] = {IdMenuOpen,
                                  IdMenuExit,
                                  IdMenuRevealPasswords,
                                  IdMenuToggleToolbar,
                                  IdMenuToggleGroupsPane,
                                  IdMenuToggleNotesPane,
                                  IdMenuToggleDetailsPane,
                                  wxID_HELP,
                                  wxID_ABOUT,
                                  wxID_PREFERENCES};
    const int alwaysTools[] = {IdToolOpen, IdToolShowPasswords, IdToolToggleGroupsPane, IdToolToggleNotesPane,
                               IdToolToggleDetailsPane};

    struct Case
    {
        bool enabled, editable, expectData, expectEdit;
    };
    // The first row is the state of a new window. The last row shows that editable has no effect
    // by itself: with enabled false and editable true, both groups stay disabled.
    const Case cases[] = {{false, false, false, false},
                          {true, false, true, false},
                          {true, true, true, true},
                          {false, true, false, false}};
    for (const Case& state : cases)
    {
        // The first case is told by its address and skips the call, so it checks what the window's
        // construction left, not what EnableCommands(false, false) would set.
        if (&state != &cases[0])
            m_frame->EnableCommands(state.enabled, state.editable);
        SCOPED_TRACE(testing::Message() << "enabled " << state.enabled << " editable " << state.editable);
        for (int id : dataCommands)
            EXPECT_EQ(menus->IsEnabled(id), state.expectData) << id;
        // Runs over the ids as numbers, so the copy tools must keep consecutive ids from
        // IdToolCopyUsername to IdToolCopyGroupName. An unrelated id placed between them would be
        // tested as a data command.
        for (int id = IdToolCopyUsername; id <= IdToolCopyGroupName; ++id)
            EXPECT_EQ(tools->GetToolEnabled(id), state.expectData) << id;
        EXPECT_EQ(tools->GetToolEnabled(IdToolLockVault), state.expectData);
        EXPECT_EQ(m_frame->m_searchctrl->IsEnabled(), state.expectData);
        for (int id : editCommands)
            EXPECT_EQ(menus->IsEnabled(id), state.expectEdit) << id;
        for (int id : alwaysCommands)
            EXPECT_TRUE(menus->IsEnabled(id)) << id;
        for (int id : alwaysTools)
            EXPECT_TRUE(tools->GetToolEnabled(id)) << id;
    }
}

// The application's open-finished step enables the main window's commands, editing only for data
// from the service.
TEST_F(FrameTest, FinishOpenEnablesEditingOnlyForTheService)
{
    // This is the application's own main window, not the fixture's m_frame, because FinishOpen
    // works on the former.
    Frame* main = wxGetApp().MainFrame();
    ASSERT_NE(main, nullptr);
    for (const wxString& location : {wxString("local"), wxString("korvatin")})
    {
        // The properties are set before FinishOpen in each round. The email must turn up in the
        // first status field, and the location decides whether editing is enabled.
        AppProperty::PendingEmail.Set("user@example.test");
        AppProperty::PendingVaultKey.Set(wxString('a', 64));
        AppProperty::DataLocation.Set(location);
        wxGetApp().FinishOpen();
        GuiTest::Pump();
        EXPECT_TRUE(main->DataCommandsEnabled()) << location;
        EXPECT_EQ(main->EditingCommandsEnabled(), location == "korvatin") << location;
        EXPECT_EQ(main->GetMenuBar()->IsEnabled(IdMenuAddSite), location == "korvatin") << location;
        EXPECT_TRUE(main->GetMenuBar()->IsEnabled(IdMenuExport)) << location;
        EXPECT_EQ(main->GetStatusBar()->GetStatusText(0), "user@example.test");
    }
}

TEST_F(FrameTest, GroupListShowsBuiltInViewsOnTopInBlueThenGroupsWithCounts)
{
    Load();
    wxListCtrl* groups = m_frame->m_listgroups;
    // Seven built-in rows come first in a fixed order, then the groups by name with "(none)" at
    // their head.
    std::vector<wxString> expected = {"All",
                                      "Favorites",
                                      "Applications ",
                                      "Secure Notes ",
                                      "Generated Passwords",
                                      "Never Autofill",
                                      "Search Results",
                                      "(none)",
                                      "Banking",
                                      "Email",
                                      "Empty",
                                      "Shopping",
                                      "Social",
                                      "Work"};
    EXPECT_EQ(FrameProbe::Column(groups, 0), expected);
    // The seven group totals, 5 + 5 + 8 + 1 + 7 + 7 + 7, add up to the 40 of "All". "Search
    // Results" has 39 because the placeholder entry of "Empty" is not listed.
    std::vector<wxString> totals = FrameProbe::Column(groups, 1);
    // The search that follows every load counts the rows it lists under "Search Results".
    EXPECT_EQ(totals, (std::vector<wxString>{"40", "3", "2", "5", "3", "2", "39", "5", "5", "8", "1", "7",
                                             "7", "7"}));
    for (long row = 0; row < groups->GetItemCount(); ++row)
    {
        // Comparing two truth values checks both sides: rows 0 to 6 must have the built-in colour,
        // and rows from 7 on must not have it.
        EXPECT_EQ(groups->GetItemTextColour(row) == Colours::BuiltinGroupText(), row < 7) << row;
        EXPECT_EQ(groups->GetItemBackgroundColour(row), Colours::Stripe(Colours::ListKind::Groups, row))
            << row;
    }
    // The loop compares with Stripe itself, so a fixed colour is needed to notice a change in
    // Stripe.
    EXPECT_EQ(groups->GetItemBackgroundColour(1), wxColour("#f2fff0"));
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(1), "7 groups / 40 items");
    // The load ends with the (empty) search: "Search Results" lists every entry but the placeholder.
    EXPECT_FALSE(groups->GetItemState(0, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED);
    EXPECT_TRUE(groups->GetItemState(6, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED);
    EXPECT_EQ(m_frame->m_listsites->GetItemCount(), 39);
}

// The "Applications " row depends on the data: without such accounts it is left out and the rows
// below move up by one, "Search Results" from 6 to 5 and "(none)" from 7 to 6.
TEST_F(FrameTest, WithoutApplicationsSixBuiltInRows)
{
    Vault vault = SampleVault::Make();
    std::erase_if(vault.m_accounts, [](const Account& account) { return account.m_application; });
    m_frame->ShowVault(vault);
    GuiTest::Pump();
    EXPECT_EQ(FrameProbe::FindRow(m_frame->m_listgroups, "Applications "), -1);
    EXPECT_EQ(FrameProbe::FindRow(m_frame->m_listgroups, "Search Results"), 5);
    EXPECT_EQ(FrameProbe::FindRow(m_frame->m_listgroups, "(none)"), 6);
}

// A placeholder entry stands for a group without sites. It adds one to the group's total but gives
// no row in the site list.
TEST_F(FrameTest, PlaceholderGroupCountsOneAndShowsNoRows)
{
    Load();
    long row = FrameProbe::FindRow(m_frame->m_listgroups, "Empty");
    ASSERT_NE(row, -1);
    EXPECT_EQ(m_frame->m_listgroups->GetItemText(row, 1), "1");
    SelectGroup("Empty");
    EXPECT_EQ(m_frame->m_listsites->GetItemCount(), 0);
}

TEST_F(FrameTest, SiteRowsShowMaskedPasswordsEmptyNoteUrlsAndNeverDates)
{
    Load();
    SelectGroup("(none)");
    std::vector<wxString> names = SiteColumn(1);
    // Fixes the number of rows, since the loop over the URLs would pass without a check on an
    // empty list.
    ASSERT_EQ(names.size(), 5u);
    for (const wxString& url : SiteColumn(4))
        EXPECT_EQ(url, "");
    SelectGroup("Shopping");
    for (const wxString& modified : SiteColumn(5))
        EXPECT_EQ(modified, "Never");
    // An empty password is not masked, so the user can tell it from a hidden one, as the "Email"
    // rows below show.
    for (const wxString& password : SiteColumn(3))
        EXPECT_EQ(password, "") << "an empty password is shown empty";
    SelectGroup("Email");
    for (const wxString& password : SiteColumn(3))
        EXPECT_EQ(password, "********");
    SelectGroup("Applications ");
    // Application rows use the same columns as sites, with the program's file name in the URL
    // column.
    EXPECT_EQ(SiteColumn(2), (std::vector<wxString>{"appuser1", "appuser2"}));
    EXPECT_EQ(SiteColumn(4), (std::vector<wxString>{"app1.exe", "app2.exe"}));
}

// The reveal button uncovers the passwords of the group except that of the account shared with the
// user, which must stay masked.
TEST_F(FrameTest, SharedInAccountStaysMaskedWithRevealPressed)
{
    Load();
    // ToggleTool changes the button's state without sending a command event, so the group is
    // selected afterwards and its rows are read with the button already pressed.
    m_frame->m_toolbar->ToggleTool(IdToolShowPasswords, true);
    SelectGroup("Social");
    std::vector<wxString> names = SiteColumn(1);
    std::vector<wxString> passwords = SiteColumn(3);
    ASSERT_EQ(names.size(), 7u);
    for (std::size_t row = 0; row < names.size(); ++row)
        EXPECT_EQ(passwords[row], names[row] == "Shared with me" ? "********" : "social-pw") << names[row];
    m_frame->m_toolbar->ToggleTool(IdToolShowPasswords, false);
}

// The site list keeps per-entry data of the vault copy; changes of the copy must not leave it stale.
TEST_F(FrameTest, RefillsFollowChangesOfTheVaultCopy)
{
    Load();
    SelectGroup("Banking");
    ASSERT_EQ(SiteColumn(1).front(), "apple bank");
    auto apple = std::find_if(m_frame->m_vault.m_accounts.begin(), m_frame->m_vault.m_accounts.end(),
                              [](const Account& account)
                              { return account.m_attributes.GetText("name") == "apple bank"; });
    ASSERT_NE(apple, m_frame->m_vault.m_accounts.end());
    // Erasing moves each later account down one place in the vector. Row data kept by address or
    // index from before would now show a neighbour.
    m_frame->m_vault.m_accounts.erase(apple);
    // Going to another group and back makes the site list fill "Banking" anew instead of keeping
    // its present rows.
    SelectGroup("Email");
    SelectGroup("Banking");
    EXPECT_EQ(SiteColumn(1),
              (std::vector<wxString>{"APPLE PIE savings", "Banana Credit", "city bank", "zeta bank"}));

    // "Banana Credit" is now the first entry.
    m_frame->m_vault.m_accounts.front().m_attributes.Set("name", "aardvark");
    // Renaming in place changes neither the number of accounts nor their addresses, so the window
    // is told of the change before the next refill.
    m_frame->VaultChanged();
    SelectGroup("Email");
    SelectGroup("Banking");
    EXPECT_EQ(SiteColumn(1),
              (std::vector<wxString>{"aardvark", "APPLE PIE savings", "city bank", "zeta bank"}));
}

// The union of both selections has to be free of duplicates: "Favorites" counts 3 and "Social" 7,
// yet 7 rows are expected and not 10.
TEST_F(FrameTest, FavoritesTogetherWithTheirGroupShowEachEntryOnce)
{
    Load();
    long favorites = FrameProbe::FindRow(m_frame->m_listgroups, "Favorites");
    long social = FrameProbe::FindRow(m_frame->m_listgroups, "Social");
    FrameProbe::Select(m_frame->m_listgroups, {favorites, social});
    EXPECT_EQ(m_frame->m_listsites->GetItemCount(), 7);
}

TEST_F(FrameTest, HeaderClicksFlipOrderAndArrowsAndRefillsSortByNameDirection)
{
    Load();
    SiteList* sites = m_frame->m_listsites;
    // The arrow names run against the order: an ascending column shows "sortdown" and a descending
    // one "sortup".
    const int up = m_frame->m_imagesSites.at("sortup");
    const int down = m_frame->m_imagesSites.at("sortdown");
    std::vector<wxString> names = SiteColumn(1);
    EXPECT_EQ(names, Sorted(names, 1));
    EXPECT_EQ(FrameProbe::HeaderImage(sites, 1), down);

    // The list is already ascending by name, so the first click on that header turns it descending
    // and the second turns it back.
    FrameProbe::ClickHeader(sites, 1);
    EXPECT_EQ(SiteColumn(1), Sorted(names, -1));
    EXPECT_EQ(FrameProbe::HeaderImage(sites, 1), up);
    FrameProbe::ClickHeader(sites, 1);
    EXPECT_EQ(SiteColumn(1), Sorted(names, 1));
    EXPECT_EQ(FrameProbe::HeaderImage(sites, 1), down);

    // Sort by URL, then choose another group: the rows come by name descending, the URL header
    // keeps its arrow.
    FrameProbe::ClickHeader(sites, 4);
    std::vector<wxString> urls;
    // Takes the URLs from the accounts behind the rows, as the sort is checked against the stored
    // values and not against the cell texts.
    for (const SiteRowData& row : sites->Rows())
        urls.push_back(TextFromUtf8(AccountUrl(*row.m_account)));
    EXPECT_EQ(urls, Sorted(urls, 1));
    EXPECT_EQ(FrameProbe::HeaderImage(sites, 4), down);
    // An image of -1 means no arrow; only the header clicked last carries one.
    EXPECT_EQ(FrameProbe::HeaderImage(sites, 1), -1);
    SelectGroup("Banking");
    EXPECT_EQ(SiteColumn(1), (std::vector<wxString>{"zeta bank", "city bank", "Banana Credit",
                                                    "APPLE PIE savings", "apple bank"}));
    EXPECT_EQ(FrameProbe::HeaderImage(sites, 4), down);
    EXPECT_EQ(FrameProbe::HeaderImage(sites, 1), -1);

    // Modified ascending puts "Never" first.
    SelectGroup("All");
    // The first click on a column not sorted by before gives ascending order, so entries without a
    // time come before all dated ones.
    FrameProbe::ClickHeader(sites, 5);
    EXPECT_EQ(sites->CellText(0, 5), "Never");
    EXPECT_EQ(sites->CellText(sites->GetItemCount() - 1, 5), ModifiedText(1700000000));
}

// The masked cells all look alike, so an order taken from the shown text would say nothing. The
// expected order ignores case: "pw-Ban" stands between "pw-APP" and "pw-cit", whereas a comparison
// by character code would put the capitals first.
TEST_F(FrameTest, SortingByMaskedPasswordsUsesTheRealPasswords)
{
    Load();
    SelectGroup("Banking");
    FrameProbe::ClickHeader(m_frame->m_listsites, 3);
    std::vector<wxString> passwords;
    for (const SiteRowData& row : m_frame->m_listsites->Rows())
        passwords.push_back(TextFromUtf8(GetAccountPassword(*row.m_account)));
    EXPECT_EQ(passwords, (std::vector<wxString>{"pw-app", "pw-APP", "pw-Ban", "pw-cit", "pw-zet"}));
}

TEST_F(FrameTest, SortingKeepsTheSelectedSiteSelected)
{
    Load();
    SelectGroup("Banking");
    FrameProbe::Select(m_frame->m_listsites, {0});
    ASSERT_EQ(m_frame->m_listsites->CellText(0, 1), "apple bank");
    FrameProbe::ClickHeader(m_frame->m_listsites, 1);
    long selected = m_frame->m_listsites->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // The selection must follow the account and not the row number: in five rows, turning the
    // order round moves "apple bank" from row 0 to row 4.
    EXPECT_EQ(selected, 4);
    EXPECT_EQ(m_frame->m_listsites->GetSelectedItemCount(), 1);
}

TEST_F(FrameTest, TotalHeaderOrdersGroupsByCountWithBuiltInRowsOnTop)
{
    Load();
    wxListCtrl* groups = m_frame->m_listgroups;
    const std::vector<wxString> builtIn = {"All",           "Favorites",           "Applications ",
                                           "Secure Notes ", "Generated Passwords", "Never Autofill",
                                           "Search Results"};
    // One click per round: the first sorts the totals ascending, the second descending.
    for (int direction : {1, -1})
    {
        FrameProbe::ClickHeader(groups, 1);
        std::vector<wxString> names = FrameProbe::Column(groups, 0);
        // The built-in rows keep their places whatever their totals are; only the rows from 7 on
        // are sorted.
        EXPECT_EQ(std::vector<wxString>(names.begin(), names.begin() + 7), builtIn);
        std::vector<long> counts;
        // Totals are compared as numbers, because as text "10" would come before "9".
        for (long row = 7; row < groups->GetItemCount(); ++row)
            counts.push_back(wxAtol(groups->GetItemText(row, 1)));
        // The comparison is strict, so equal neighbours such as the three groups with 7 entries
        // pass in both directions.
        EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end(),
                                   [direction](long a, long b) { return direction > 0 ? a < b : a > b; }))
            << direction;
        EXPECT_EQ(FrameProbe::HeaderImage(groups, 1),
                  m_frame->m_imagesGroups.at(direction > 0 ? "sortdown" : "sortup"));
        EXPECT_EQ(FrameProbe::HeaderImage(groups, 0), -1);
        // Stripes belong to the row position and not to the group, so they have to be set again
        // after the rows move.
        for (long row = 0; row < groups->GetItemCount(); ++row)
            EXPECT_EQ(groups->GetItemBackgroundColour(row), Colours::Stripe(Colours::ListKind::Groups, row));
    }
}

TEST_F(FrameTest, OneSelectedSiteShowsNotesAndDetailsTwoClearThem)
{
    Load();
    SelectGroup("Secure Notes ");
    SiteList* sites = m_frame->m_listsites;
    ASSERT_EQ(sites->CellText(0, 1), "Note 1");
    FrameProbe::Select(sites, {0});
    EXPECT_EQ(m_frame->m_textnotes->GetValue(), "note text 1");
    ASSERT_EQ(m_frame->m_listdetails->GetItemCount(), 2);
    EXPECT_EQ(m_frame->m_listdetails->GetItemText(0, 0), "Autofill");
    EXPECT_EQ(m_frame->m_listdetails->GetItemText(0, 1), "Always");
    EXPECT_EQ(m_frame->m_listdetails->GetItemText(1, 0), "Favorite");
    EXPECT_EQ(m_frame->m_listdetails->GetItemText(1, 1), "No");
    EXPECT_EQ(m_frame->m_listdetails->GetItemBackgroundColour(1), wxColour("#fcf2f2"));

    // Changes row 1 alone and leaves row 0 selected. With two sites selected there is no single
    // entry to show, so both panes must be empty.
    sites->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    GuiTest::Pump();
    EXPECT_EQ(m_frame->m_textnotes->GetValue(), "");
    EXPECT_EQ(m_frame->m_listdetails->GetItemCount(), 0);
}

TEST_F(FrameTest, ProtectedNoteStaysHiddenBehindTheRepromptBar)
{
    Load();
    SelectGroup("Secure Notes ");
    long row = -1;
    // FindRow reads cells with GetItemText; here the name is looked up through the site list's own
    // CellText.
    for (long index = 0; index < m_frame->m_listsites->GetItemCount(); ++index)
        if (m_frame->m_listsites->CellText(index, 1) == "Protected note")
            row = index;
    ASSERT_NE(row, -1);
    FrameProbe::Select(m_frame->m_listsites, {row});
    EXPECT_EQ(m_frame->m_textnotes->GetValue(), "");
    EXPECT_TRUE(m_frame->m_panelreprompt->IsShown());
    // Moving on to an ordinary note must hide the bar again and show the text, so the hidden state
    // does not stick to the pane.
    FrameProbe::Select(m_frame->m_listsites, {0});
    EXPECT_EQ(m_frame->m_textnotes->GetValue(), "note text 1");
    EXPECT_FALSE(m_frame->m_panelreprompt->IsShown());
}

// The list's row area (its own child window) gets the mouse events and hands them to the list.
wxWindow* RowArea(wxListCtrl* list)
{
    // Takes the tallest child, which tells the row area from the low header window. Of equal
    // heights the first wins, and a list without children gives null.
    wxWindow* area = nullptr;
    for (wxWindow* child : list->GetChildren())
        if (area == nullptr || child->GetSize().y > area->GetSize().y)
            area = child;
    return area;
}

// Sends a mouse event as if the pointer were over the given row, or over no row when row is -1.
// The handlers have run by the time it returns, so callers can read the colours at once.
void SendMouse(wxListCtrl* list, wxEventType type, long row)
{
    wxWindow* area = RowArea(list);
    // This point lies outside the area and stands for "no row". It also stays in use when the list
    // cannot give a rectangle for the row.
    wxPoint position(-5, -5);
    wxRect rect;
    if (row >= 0 && list->GetItemRect(row, rect))
        position = area->ScreenToClient(list->ClientToScreen(wxPoint(rect.x + 20, rect.y + rect.height / 2)));
    wxMouseEvent event(type);
    event.SetEventObject(area);
    event.SetPosition(position);
    area->GetEventHandler()->ProcessEvent(event);
}

TEST_F(FrameTest, HoverHighlightsTheRowUnderThePointerAndLeavingRestoresIt)
{
    Load();
    // The real pointer goes off the frame first, so that its own crossing and motion events (the
    // window manager sends some as it maps the frame) do not move the highlight behind the test.
    const wxSize screen = wxGetDisplaySize();
    wxUIActionSimulator().MouseMove(screen.x - 1, screen.y - 1);
    // Ten rounds with 20 ms each give the late pointer events about 200 ms to arrive and be
    // handled before the test sends its own.
    for (int round = 0; round < 10; ++round)
    {
        GuiTest::Pump();
        wxMilliSleep(20);
    }
    wxListCtrl* groups = m_frame->m_listgroups;
    SendMouse(groups, wxEVT_MOTION, 1);
    EXPECT_EQ(groups->GetItemBackgroundColour(1), wxColour("#dcffd6"));
    SendMouse(groups, wxEVT_MOTION, 2);
    EXPECT_EQ(groups->GetItemBackgroundColour(2), wxColour("#dcffd6"));
    // Moving to another row must give the old one its stripe back: odd rows are tinted and even
    // rows, such as row 2 below, are white.
    EXPECT_EQ(groups->GetItemBackgroundColour(1), wxColour("#f2fff0"));
    SendMouse(groups, wxEVT_LEAVE_WINDOW, -1);
    EXPECT_EQ(groups->GetItemBackgroundColour(2), wxColour("#ffffff"));

    SiteList* sites = m_frame->m_listsites;
    SendMouse(sites, wxEVT_MOTION, 2);
    EXPECT_EQ(sites->RowBackground(2), wxColour("#cecef7"));
    EXPECT_EQ(sites->RowBackground(1), wxColour("#f2f2f2"));
    // Motion over no row, such as the space below the last one, clears the highlight just as
    // leaving the window does.
    SendMouse(sites, wxEVT_MOTION, -1);
    EXPECT_EQ(sites->HoverRow(), -1);
    SendMouse(sites, wxEVT_MOTION, 3);
    SendMouse(sites, wxEVT_LEAVE_WINDOW, -1);
    EXPECT_EQ(sites->HoverRow(), -1);
    EXPECT_EQ(sites->RowBackground(3), wxColour("#f2f2f2"));

    // A refill forgets the highlighted row.
    SendMouse(groups, wxEVT_MOTION, 3);
    // Refills the list while row 3 is highlighted. Afterwards row 3 must have its plain stripe,
    // not the highlight colour from before the load.
    m_frame->ShowVault(SampleVault::Make());
    SendMouse(groups, wxEVT_MOTION, 4);
    EXPECT_EQ(groups->GetItemBackgroundColour(3), wxColour("#f2fff0"));
}

TEST_F(FrameTest, ToggleToolbarTwiceKeepsSearchControlAndCheckStates)
{
    wxToolBar* tools = m_frame->m_toolbar;
    tools->ToggleTool(IdToolShowPasswords, true);
    // ChangeValue sets the text without a text event, so no search starts here.
    m_frame->m_searchctrl->ChangeValue("bank");
    m_frame->Command(IdMenuToggleToolbar);
    // The window no longer has a tool bar, but the object lives on, so the pointer in tools stays
    // good and the same bar comes back with the second command.
    EXPECT_EQ(m_frame->GetToolBar(), nullptr);
    EXPECT_FALSE(tools->IsShown());
    m_frame->Command(IdMenuToggleToolbar);
    EXPECT_EQ(m_frame->GetToolBar(), tools);
    EXPECT_TRUE(tools->IsShown());
    EXPECT_EQ(m_frame->m_searchctrl->GetParent(), tools);
    EXPECT_EQ(m_frame->m_searchctrl->GetValue(), "bank");
    // Having the right parent is not enough; the field must also still be registered as a control
    // of the bar.
    EXPECT_NE(tools->FindControl(m_frame->m_searchctrl->GetId()), nullptr);
    EXPECT_TRUE(tools->GetToolState(IdToolShowPasswords));
    EXPECT_TRUE(tools->GetToolState(IdToolToggleGroupsPane));
    EXPECT_TRUE(tools->GetToolState(IdToolToggleNotesPane));
    EXPECT_FALSE(tools->GetToolState(IdToolToggleDetailsPane));
    tools->ToggleTool(IdToolShowPasswords, false);
}

using FrameDeathTest = FrameTest;

// EXPECT_EXIT runs its statement in a child process, so ending that process leaves the test run
// alive. GoogleTest runs suites whose names end in DeathTest before the others, hence the alias.
TEST_F(FrameDeathTest, CloseAndExitEndTheProcessWithStatusZero)
{
    // The "fast" style forks and goes straight on with the window that exists, instead of starting
    // the test program again for the child.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The close handler is expected to end the process itself. If it returns, the _Exit(3) after
    // it gives a status other than 0 and the check fails.
    EXPECT_EXIT(
        {
            wxCloseEvent close(wxEVT_CLOSE_WINDOW, m_frame->GetId());
            close.SetEventObject(m_frame);
            m_frame->ProcessWindowEvent(close);
            std::_Exit(3);
        },
        testing::ExitedWithCode(0), "");
    // The same check by way of the Exit menu command, which must lead to the same end with status
    // 0.
    EXPECT_EXIT(
        {
            m_frame->Command(IdMenuExit);
            std::_Exit(3);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace
