/*
 * Tests the main window's commands: search and its history, copying, revealing, deleting,
 * exporting and taking over an opened vault. CommandsProbe stands in for the real frame and writes
 * down the requests for task windows and the service, while RecordingPrompts answers questions
 * from a queue and keeps the messages. Each test starts with the eight entries of SmallVault() on
 * show and a vault key derived from the constants below, so that a re-prompt accepts
 * MasterPassword. Commands go in through Command() or a hand-made event; replies from task windows
 * and the service are imitated with a wxEVENT given to Events(). The clipboard, the settings and
 * the application object are shared between tests, so tests that change them put them back where
 * later ones depend on it.
 */
#include "FrameProbe.h"
#include "SampleVault.h"
#include "vault/SecretText.h"

#include "crypto/FieldCipher.h"
#include "crypto/KeyDerivation.h"
#include "crypto/KeySchedules.h"
#include "ground/AppProperties.h"
#include "ground/PropertyStore.h"
#include "messaging/XmlReply.h"
#include "session/Login.h"
#include "session/SettingsRegistry.h"
#include "session/SettingsStore.h"
#include "support/ProgramRunner.h"
#include "support/RecordingPrompts.h"
#include "support/TestHome.h"
#include "ui/app/App.h"
#include "ui/main/ClipboardGuard.h"
#include "vault/ListModel.h"
#include "vault/VaultExport.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <cstring>
#include <string_view>

namespace
{
// SetUp derives the vault key from these two values, so changing one of them changes the key the
// re-prompt checks against.
const char* const Email = "reprompt@example.test";
const char* const MasterPassword = "correct horse";

// A main window whose task-window requests are recorded instead of opening windows.
class CommandsProbe : public FrameProbe
{
  public:
    using Frame::DBRewriteSearchHistory;
    using Frame::OnSearchEnter;
    using Frame::OnSearchHistorySelected;
    using Frame::SearchHistory;

    // One line for each request in the order made, such as "open:opendone": what was asked for,
    // then the command that will report back.
    std::vector<wxString> m_requests;
    // Copies of the posted requests, so that a test can look at their fields after the command has
    // returned.
    std::vector<wxEVENT> m_posted;

  protected:
    void RequestOpenWindow(wxEVENT& request) override
    {
        m_requests.push_back("open:" + request.GetString("_callbackdone"));
    }
    void RequestExportWindow(wxEVENT& request) override
    {
        m_requests.push_back("export:" + request.GetString("_callbackdone"));
    }
    void RequestEditWindow(wxEVENT& request, const Account& account) override
    {
        // The third part is the account's "sn" attribute, which tells a new secure note (1) from a
        // site (0).
        m_requests.push_back("edit:" + request.GetString("_callbackdone") + ":" +
                             account.m_attributes.GetText("sn"));
    }
    void RequestProgressWindow() override
    {
        m_requests.push_back("progress");
        // Recorded in both modes, but passed on to the real frame only when the test asks for it.
        if (m_realRequests)
            Frame::RequestProgressWindow();
    }
    void PostRequest(wxEVENT& request, const wxString& command) override
    {
        // The copy is taken before the real frame gets the request, so it shows the fields as the
        // command filled them.
        m_posted.push_back(request);
        m_requests.push_back("post:" + command);
        if (m_realRequests)
            Frame::PostRequest(request, command);
    }

  public:
    bool m_realRequests = false; // the progress window and the request pool as the program has them
};

Account Entry(const wxString& name, const wxString& user, const wxString& password,
              const wxString& notes = "")
{
    Account account = SampleVault::Site("G", name, "https://" + name + ".example", user, password);
    account.m_attributes.Set("extra", notes);
    account.m_attributes.Set("aid", name);
    return account;
}

// Each entry has a part to play: alpha has notes, beta no user name, the two guarded ones ask for
// the password, shared may not have its password copied, tool is an application, and "my bank" is
// found by its name. Totals such as "8" and the expected id lists depend on this set, so a new
// entry changes several tests.
Vault SmallVault()
{
    Vault vault;
    vault.m_accounts.push_back(Entry("alpha", "a", "pa", "Bank notes"));
    vault.m_accounts.push_back(Entry("beta", "", "pb"));
    vault.m_accounts.push_back(Entry("gamma", "b", "pg"));
    Account guarded = Entry("guarded", "g", "secret-g", "hidden note");
    guarded.m_attributes.Set("pwprotect", "1");
    vault.m_accounts.push_back(guarded);
    Account guarded2 = Entry("guarded2", "h", "secret-h");
    guarded2.m_attributes.Set("pwprotect", "1");
    vault.m_accounts.push_back(guarded2);
    Account shared = Entry("shared", "s", "zzq");
    shared.m_attributes.Set("sharedfromaid", "77");
    vault.m_accounts.push_back(shared);
    Account app = Entry("tool", "t", "pt");
    app.m_application = true;
    // An application is deleted by this id, not by its "aid"; the delete test expects "app55".
    app.m_attributes.Set("appaid", "55");
    app.m_attributes.Set("appname", "tool.exe");
    vault.m_accounts.push_back(app);
    vault.m_accounts.push_back(Entry("my bank", "m", "pm"));
    return vault;
}

bool ClipboardText(wxString& text)
{
    return ClipboardGuard::ReadText(text);
}

void PutOnClipboard(const wxString& text)
{
    ASSERT_TRUE(wxTheClipboard->Open());
    // wxWidgets takes over the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

class CommandsTest : public FrameFixture<CommandsProbe>
{
  protected:
    // The key, the address and the prompts must be in place before the frame is created, so that
    // nothing it does at the start reaches a real dialog or an old key.
    void SetUp() override
    {
        AppProperty::Email.Set(Email);
        AppProperty::VaultKey.Set(DeriveKeyHex(Email, MasterPassword));
        m_previous = SetPrompts(&m_prompts);
        FrameFixture::SetUp();
        // As after an open from the service: the data and the editing commands can be chosen.
        m_frame->ShowVault(SmallVault());
        // ShowVault alone is not relied on to switch the commands on; the two flags stand for the
        // data commands and the editing commands.
        m_frame->EnableCommands(true, true);
        GuiTest::Pump();
    }
    void TearDown() override
    {
        // The frame goes first, so a question asked while it closes still reaches the recording
        // prompts; the earlier prompts come back afterwards.
        FrameFixture::TearDown();
        SetPrompts(m_previous);
    }

    // The open window's report of a plain vault document to parse and show.
    void OpenDone(std::string_view document)
    {
        wxEVENT opened(ReceiverFrame);
        opened.SetString("cmd", "opendone");
        opened.SetString("action", "parsexml");
        // The event does not carry the document itself: GiveOpenData takes it and returns the
        // number by which the frame fetches it.
        opened.SetLong("xmldata", GiveOpenData(SecureString(document)));
        m_frame->Events(opened);
    }

    void SelectNames(const std::vector<wxString>& names)
    {
        std::vector<long> rows;
        for (const wxString& name : names)
        {
            // Column 1 of the site list holds the name. A missing name fails here and ends the
            // selection, but the test goes on with whatever was selected before.
            long row = FrameProbe::FindRow(m_frame->m_listsites, name, 1);
            ASSERT_NE(row, -1) << name;
            rows.push_back(row);
        }
        // Select gets the rows in ascending order, so tests can list names in any order; copied
        // text follows the rows of the list.
        std::sort(rows.begin(), rows.end());
        FrameProbe::Select(m_frame->m_listsites, rows);
    }

    std::vector<wxString> Names() const { return FrameProbe::Column(m_frame->m_listsites, 1); }

    wxString SearchTotal() const
    {
        // The second column of the group list holds the count, which for this row is the number of
        // entries the search found.
        long row = FrameProbe::FindRow(m_frame->m_listgroups, Groupview::SearchResults());
        return m_frame->m_listgroups->GetItemText(row, 1);
    }

    void Search(const wxString& text)
    {
        // SetValue sends a text event as typing does, so the search runs during the pump. Enter()
        // below uses ChangeValue, which sends none.
        m_frame->m_searchctrl->SetValue(text);
        GuiTest::Pump();
    }

    void Enter(const wxString& text)
    {
        m_frame->m_searchctrl->ChangeValue(text);
        // The handler is called directly; this is the step that puts the text into the history,
        // which typing alone does not test.
        wxCommandEvent enter(wxEVT_TEXT_ENTER, m_frame->m_searchctrl->GetId());
        m_frame->OnSearchEnter(enter);
    }

    std::vector<RecordingPrompts::Message> Messages() const { return m_prompts.Messages(); }

    RecordingPrompts m_prompts;
    // Whatever prompts were set before the test; TearDown gives them back.
    UserPrompts* m_previous = nullptr;
};

TEST_F(CommandsTest, SearchFindsNameAndNotesCaseInsensitivelyAndPasswordsOnlyWhenRevealed)
{
    Search("BANK");
    // Alpha matches through its note "Bank notes" and "my bank" through its name, both in spite of
    // the upper case.
    EXPECT_EQ(Names(), (std::vector<wxString>{"alpha", "my bank"}));
    EXPECT_EQ(SearchTotal(), "2");

    Search("secret-");
    // The text stands in two passwords, which must not match while they are hidden; otherwise a
    // search could be used to guess them.
    EXPECT_TRUE(Names().empty());
    m_prompts.QueuePassword(MasterPassword);
    m_frame->Command(IdMenuRevealPasswords);
    ASSERT_TRUE(m_frame->m_toolbar->GetToolState(IdToolShowPasswords));
    Search("secret-");
    // The same text as before the reveal, so the change in the result comes from the reveal alone.
    EXPECT_EQ(Names(), (std::vector<wxString>{"guarded", "guarded2"}));
    // The shared-in password matches nothing even when revealed.
    Search("zzq");
    EXPECT_TRUE(Names().empty());

    // With another group selected, typing moves the selection to "Search Results".
    FrameProbe::Select(m_frame->m_listgroups, {0, 1});
    Search("");
    long results = FrameProbe::FindRow(m_frame->m_listgroups, Groupview::SearchResults());
    EXPECT_EQ(m_frame->m_listgroups->GetSelectedItemCount(), 1);
    EXPECT_TRUE(m_frame->m_listgroups->GetItemState(results, wxLIST_STATE_SELECTED));
    // An empty search matches all eight entries of SmallVault().
    EXPECT_EQ(SearchTotal(), "8");
}

TEST_F(CommandsTest, HistoryKeepsTenNewestAndSurvivesANewWindow)
{
    // Eleven searches for ten places: q1 drops out and q11 to q2 remain. Entering q5 again then
    // moves it to the front without adding a second copy, so the size stays ten.
    for (int i = 1; i <= 11; ++i)
        Enter(wxString::Format("q%d", i));
    Enter("q5");
    std::vector<wxString> history = m_frame->SearchHistory();
    ASSERT_EQ(history.size(), 10u);
    EXPECT_EQ(history.front(), "q5");
    EXPECT_EQ(std::count(history.begin(), history.end(), wxString("q1")), 0);
    // The stored list has the same order as the window's, newest first.
    EXPECT_EQ(Settings().GetAll("dbsearchhistory"), history);

    // Cancel removes the shown text from the history and empties the search.
    m_frame->m_searchctrl->ChangeValue("q5");
    wxCommandEvent cancel(wxEVT_SEARCHCTRL_CANCEL_BTN, m_frame->m_searchctrl->GetId());
    m_frame->m_searchctrl->GetEventHandler()->ProcessEvent(cancel);
    GuiTest::Pump();
    EXPECT_EQ(m_frame->m_searchctrl->GetValue(), "");
    // Ten less the cancelled q5. The emptied search shows all entries again.
    EXPECT_EQ(m_frame->SearchHistory().size(), 9u);
    EXPECT_EQ(SearchTotal(), "8");

    // The settings file holds it: a fresh store and a fresh window read the same order.
    SettingsStore reread(Settings().Path());
    reread.Load();
    EXPECT_EQ(reread.GetAll("dbsearchhistory"), m_frame->SearchHistory());
    CommandsProbe* second = FrameProbe::Create<CommandsProbe>();
    EXPECT_EQ(second->SearchHistory(), m_frame->SearchHistory());
    second->Close();
    // The settings outlive the frame, so the history is removed for the tests that follow.
    Settings().Remove("dbsearchhistory", SettingsStore::All);
    Settings().Save();
}

// "&" and tabs mean something in a menu label; the history keeps and re-applies the text as typed.
TEST_F(CommandsTest, HistoryKeepsAmpersandsAndTabsAsTyped)
{
    // The exact contents are compared below, so entries left by another test must not be there.
    Settings().Remove("dbsearchhistory", SettingsStore::All);
    const std::vector<wxString> typed = {"R&D", "a\tb"};
    for (const wxString& text : typed)
        Enter(text);
    // Typed as "R&D" and then with the tab, so the later one comes first. The menu below has the
    // same order, with "R&D" at position 1.
    EXPECT_EQ(Settings().GetAll("dbsearchhistory"), (std::vector<wxString>{"a\tb", "R&D"}));
    // The menu shows each search as typed (the tab as a space); choosing it searches for the text.
    wxMenu* menu = m_frame->m_searchctrl->GetMenu();
    ASSERT_EQ(menu->GetMenuItemCount(), 2u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "a b");
    EXPECT_EQ(menu->FindItemByPosition(1)->GetItemLabelText(), "R&D");
    // Emptied first, so the text found afterwards can only have come from the menu choice.
    m_frame->m_searchctrl->ChangeValue("");
    wxCommandEvent chosen(wxEVT_MENU, menu->FindItemByPosition(1)->GetId());
    m_frame->OnSearchHistorySelected(chosen);
    // The stored text is put back, not the label: a label would show an escaped ampersand, or a
    // space in place of the tab.
    EXPECT_EQ(m_frame->m_searchctrl->GetValue(), "R&D");
    // Cancel removes exactly that search.
    wxCommandEvent cancel(wxEVT_SEARCHCTRL_CANCEL_BTN, m_frame->m_searchctrl->GetId());
    m_frame->m_searchctrl->GetEventHandler()->ProcessEvent(cancel);
    GuiTest::Pump();
    EXPECT_EQ(Settings().GetAll("dbsearchhistory"), std::vector<wxString>{"a\tb"});
    // A new window reads the history back as typed.
    CommandsProbe* second = FrameProbe::Create<CommandsProbe>();
    wxMenu* reread = second->m_searchctrl->GetMenu();
    ASSERT_EQ(reread->GetMenuItemCount(), 1u);
    wxCommandEvent again(wxEVT_MENU, reread->FindItemByPosition(0)->GetId());
    // The second window built this menu from the settings; choosing its one item must give the
    // real tab, although the label shows a space.
    second->OnSearchHistorySelected(again);
    EXPECT_EQ(second->m_searchctrl->GetValue(), "a\tb");
    second->Close();
    Settings().Remove("dbsearchhistory", SettingsStore::All);
    Settings().Save();
}

TEST_F(CommandsTest, DoubleClickAfterASidewaysScrollCopiesTheCellUnderThePointer)
{
    // A narrow window: the columns do not fit and the list is scrolled sideways.
    wxListCtrl* list = m_frame->m_listsites;
    // The width of all columns together; a list narrower than this can be scrolled sideways.
    auto columnsWidth = [list]
    {
        int sum = 0;
        for (int column = 0; column < list->GetColumnCount(); ++column)
            sum += list->GetColumnWidth(column);
        return sum;
    };
    m_frame->SetSize(600, 700);
    // Under a window manager the new size arrives a little later.
    ASSERT_TRUE(GuiTest::PumpUntil([&] { return list->GetClientSize().x < columnsWidth(); }));
    const long row = FrameProbe::FindRow(list, "alpha", 1);
    ASSERT_NE(row, -1);
    // Setting a width makes the list lay out its scroll range for the new size; the scroll (in
    // scroll units of the list) takes once that range is there.
    ASSERT_TRUE(GuiTest::PumpUntil(
        [list]
        {
            // Setting the width it already has changes nothing to see but makes the list work out
            // its scroll range again. The whole step is repeated until a scroll really takes.
            list->SetColumnWidth(0, list->GetColumnWidth(0));
            GuiTest::Pump();
            // The -1 leaves the vertical position as it is.
            list->Scroll(20, -1);
            GuiTest::Pump();
            return list->CalcUnscrolledPosition(wxPoint(0, 0)).x > 0;
        }));
    // How many pixels the list is scrolled to the right, read back from the list because it may
    // stop short of what was asked.
    const int scrolled = list->CalcUnscrolledPosition(wxPoint(0, 0)).x;
    // The middle of the URL column, in the pixels of the visible list.
    int left = 0;
    // The widths of columns 0 to 3 give the left edge of column 4, the URL, in the unscrolled
    // list. With widths 130, 130, 100, 100 and 150 and a scroll of 200, x is 460 + 75 - 200 = 335.
    for (int column = 0; column < 4; ++column)
        left += list->GetColumnWidth(column);
    const int x = left + list->GetColumnWidth(4) / 2 - scrolled;
    // The middle of the URL column must lie inside the visible part, or no user could click there.
    ASSERT_GT(x, 0);
    ASSERT_LT(x, list->GetClientSize().x);
    int y = 0;
    int flags = 0;
    // Goes down pixel by pixel until the wanted row is hit, which avoids assuming the height of
    // the header or of a row. The limit of 400 ends the search if the row is not there.
    while (y < 400 && list->HitTest(wxPoint(x, y), flags) != row)
        ++y;
    ASSERT_LT(y, 400) << "row not found under the pointer";
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    click.SetPosition(wxPoint(x, y));
    click.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(click);
    GuiTest::Pump();
    wxString copied;
    ASSERT_TRUE(ClipboardText(copied));
    // A handler that ignored the scroll would take another column: in the example, 335 pixels from
    // the left lies in column 2, which spans 260 to 360.
    EXPECT_EQ(copied, "https://alpha.example");
}

TEST_F(CommandsTest, NameAndUrlColumnsTakeTheSpareWidthUnlessTheUserSizedThem)
{
    wxListCtrl* list = m_frame->m_listsites;
    auto total = [&]
    {
        int sum = 0;
        for (int column = 0; column < list->GetColumnCount(); ++column)
            sum += list->GetColumnWidth(column);
        return sum;
    };
    // Wide enough that the columns' starting widths leave space over for Name and URL to share.
    m_frame->SetSize(1600, 1000);
    // The columns fill the list; only Name and URL grew.
    EXPECT_TRUE(GuiTest::PumpUntil([&] { return total() == list->GetClientSize().x; }))
        << total() << " of " << list->GetClientSize().x;
    // Makes sure the list really became wide; without spare width the comparisons below would
    // prove nothing.
    EXPECT_GT(list->GetClientSize().x, 1000);
    EXPECT_GT(list->GetColumnWidth(1), 130);
    EXPECT_GT(list->GetColumnWidth(4), 150);
    // The columns that do not stretch keep their starting widths exactly.
    EXPECT_EQ(list->GetColumnWidth(0), 130);
    EXPECT_EQ(list->GetColumnWidth(2), 100);
    EXPECT_EQ(list->GetColumnWidth(5), 110);

    // The user makes Name narrow: it keeps that width, URL takes the rest, also after a resize.
    list->SetColumnWidth(1, 90);
    // SetColumnWidth does not say who changed the width. The end-of-drag event is what marks the
    // column as sized by the user, so both are needed.
    wxListEvent dragged(wxEVT_LIST_COL_END_DRAG, list->GetId());
    dragged.m_col = 1;
    dragged.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(dragged);
    m_frame->SetSize(1400, 900);
    EXPECT_TRUE(GuiTest::PumpUntil([&] { return total() == list->GetClientSize().x; }))
        << total() << " of " << list->GetClientSize().x;
    EXPECT_EQ(list->GetColumnWidth(1), 90);
    // Everything but the URL column: the dragged Name at 90 and the fixed ones at 130, 100, 100
    // and 110, together 530. The URL column takes the remainder.
    EXPECT_EQ(total() - list->GetColumnWidth(4), 130 + 90 + 100 + 100 + 110);
}

TEST_F(CommandsTest, CopyReachesTheXClipboardAndTheTimerClearsOnlyOurText)
{
    ClipboardGuard* clipboard = wxGetApp().Clipboard();
    ASSERT_NE(clipboard, nullptr);
    // One second keeps the test short. The guard belongs to the application, so the last line sets
    // 120 again for later tests.
    clipboard->SetClearSeconds(1);

    SelectNames({"alpha", "beta", "gamma"});
    m_frame->Command(IdMenuCopyUsername);
    wxString text;
    ASSERT_TRUE(ClipboardText(text));
    // Beta has no user name and gives an empty line, so the lines still match the selected rows
    // one for one.
    EXPECT_EQ(text, "a\n\nb");
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back().caption, "Your Data Was Copied to the Clipboard");
    // Clearing may leave an empty text or no text at all on the clipboard; either ends the wait.
    EXPECT_TRUE(GuiTest::PumpUntil(
        []
        {
            wxString now;
            return !ClipboardGuard::ReadText(now) || now.empty();
        }));

    // Text put there by something else after our copy stays.
    m_frame->Command(IdMenuCopyUsername);
    PutOnClipboard("someone else's");
    // Sleeps past the one-second delay without handling events; the pump after it lets the overdue
    // timer run.
    wxSleep(2);
    GuiTest::Pump();
    ASSERT_TRUE(ClipboardText(text));
    EXPECT_EQ(text, "someone else's");
    clipboard->SetClearSeconds(120);
}

// A timer whose ticks the test calls itself.
class QuietTimer : public wxTimer
{
  public:
    // Does nothing, so an expired timer cannot clear the clipboard behind the test's back; the
    // test calls OnClipboardTimer() when it wants a tick.
    void Notify() override {}
};

TEST_F(CommandsTest, TheClearDelayFollowsTheSettingFromTheNextCopy)
{
    // A store and a guard of its own, so neither the application's settings nor its guard are
    // touched.
    SettingsStore settings;
    QuietTimer timer;
    ClipboardGuard guard(&timer, settings);
    // Nothing has been set in this store, so this is the default.
    EXPECT_EQ(guard.ClearSeconds(), 120);
    Setting::ClipboardSeconds.Set(10, settings);
    EXPECT_EQ(guard.ClearSeconds(), 10);
    ASSERT_TRUE(guard.SetClipboardText("first", 2, false));
    EXPECT_TRUE(timer.IsRunning());
    // The timer counts in milliseconds, the setting in seconds.
    EXPECT_EQ(timer.GetInterval(), 10 * 1000);
    Setting::ClipboardSeconds.Set(45, settings);
    EXPECT_EQ(timer.GetInterval(), 10 * 1000) << "the running timer keeps its delay";
    ASSERT_TRUE(guard.SetClipboardText("second", 2, false));
    // The new delay is picked up when a copy starts the timer again: 45 seconds from the second
    // copy on.
    EXPECT_EQ(timer.GetInterval(), 45 * 1000);
    timer.Stop();

    // A longer delay chosen while a copy waits does not keep that copy on the clipboard.
    guard.SetClearSeconds(1);
    ASSERT_TRUE(guard.SetClipboardText("third", 2, false));
    timer.Stop();
    Setting::ClipboardSeconds.Set(600, settings);
    // The third copy was made with a delay of one second and is now two seconds old. It must go on
    // the next tick, although the setting now says 600.
    wxSleep(2);
    guard.OnClipboardTimer();
    wxString text;
    // Passes when the clipboard holds no text or an empty one.
    EXPECT_FALSE(ClipboardText(text) && !text.empty()) << text;
}

TEST_F(CommandsTest, ClosingClearsOurLastCopyOnly)
{
    ClipboardGuard* clipboard = wxGetApp().Clipboard();
    SelectNames({"gamma"});
    m_frame->Command(IdMenuCopySiteName);
    wxString text;
    ASSERT_TRUE(ClipboardText(text));
    EXPECT_EQ(text, "gamma");
    // Called directly in place of closing the program, which would end the test run.
    clipboard->ClearIfOurs();
    EXPECT_FALSE(ClipboardText(text) && !text.empty());

    m_frame->Command(IdMenuCopySiteName);
    PutOnClipboard("kept");
    // The clipboard now holds another text than the last copy, so it must be left alone.
    clipboard->ClearIfOurs();
    ASSERT_TRUE(ClipboardText(text));
    EXPECT_EQ(text, "kept");
}

TEST_F(CommandsTest, PasswordCopyOfSharedInAccountCopiesNothing)
{
    // A known text on the clipboard shows afterwards whether the command wrote anything.
    PutOnClipboard("before");
    // Alpha's password could be copied by itself; the one shared row is enough to refuse the whole
    // selection.
    SelectNames({"alpha", "shared"});
    m_frame->Command(IdMenuCopyPassword);
    wxString text;
    ASSERT_TRUE(ClipboardText(text));
    EXPECT_EQ(text, "before");
    // Exactly one message: the refusal, with no confirmation of a copy beside it.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text,
              "Sorry, this is a shared account.\n\nYou are not permitted to copy the password.");
}

TEST_F(CommandsTest, ProtectedRowsAskOncePerRowUnlessRevealed)
{
    SelectNames({"guarded", "alpha", "guarded2"});
    // Two answers for the two protected rows; alpha asks nothing.
    m_prompts.QueuePassword(MasterPassword);
    m_prompts.QueuePassword(MasterPassword);
    m_frame->Command(IdMenuCopyPassword);
    EXPECT_EQ(m_prompts.PasswordQuestions().size(), 2u);
    wxString text;
    ASSERT_TRUE(ClipboardText(text));
    // The lines follow the rows of the list and not the order in which the names were selected.
    EXPECT_EQ(text, "pa\nsecret-g\nsecret-h");
    // The confirmation names no password.
    EXPECT_EQ(Messages().back().text.Find("secret"), wxNOT_FOUND);

    // Forgets the two earlier questions, so that the count below starts from nothing.
    m_prompts.Clear();
    m_prompts.QueuePassword(MasterPassword);
    m_frame->Command(IdMenuRevealPasswords);
    ASSERT_TRUE(m_frame->m_toolbar->GetToolState(IdToolShowPasswords));
    SelectNames({"guarded", "guarded2"});
    m_frame->Command(IdMenuCopyNotes);
    EXPECT_EQ(m_prompts.PasswordQuestions().size(), 1u); // only the reveal asked

    // A wrong password stops the copy.
    m_frame->Command(IdMenuRevealPasswords);
    // The same command switches the passwords back to hidden, so the next copy has to ask again.
    ASSERT_FALSE(m_frame->m_toolbar->GetToolState(IdToolShowPasswords));
    PutOnClipboard("before");
    m_prompts.Clear();
    m_prompts.QueuePassword("wrong");
    // Both guarded rows are still selected. The first wrong answer ends the command, so a single
    // message appears and the clipboard keeps its text.
    m_frame->Command(IdMenuCopyPassword);
    ASSERT_TRUE(ClipboardText(text));
    EXPECT_EQ(text, "before");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].caption, "The Korvatin Master Password you entered is not correct.");
}

TEST_F(CommandsTest, CancellingTheRevealPromptLeavesTheToolReleased)
{
    // In a real click wxWidgets presses the tool before the command runs. ToggleTool sends no
    // command, so both steps are made by hand, and the handler has to release the tool again when
    // the prompt is cancelled.
    m_frame->m_toolbar->ToggleTool(IdToolShowPasswords, true);
    m_frame->Command(IdToolShowPasswords); // cancelled: no password queued
    EXPECT_FALSE(m_frame->m_toolbar->GetToolState(IdToolShowPasswords));
    EXPECT_FALSE(m_frame->m_listsites->Revealed());
    long row = FrameProbe::FindRow(m_frame->m_listsites, "alpha", 1);
    // Column 3 is the password. The mask has eight characters whatever the length, so it does not
    // give away that "pa" has two.
    EXPECT_EQ(m_frame->m_listsites->CellText(row, 3), "********");

    m_prompts.QueuePassword(MasterPassword);
    m_frame->m_toolbar->ToggleTool(IdToolShowPasswords, true);
    m_frame->Command(IdToolShowPasswords);
    EXPECT_TRUE(m_frame->m_listsites->Revealed());
    EXPECT_EQ(m_frame->m_listsites->CellText(row, 3), "pa");
    // Releasing never asks.
    m_prompts.Clear();
    m_frame->m_toolbar->ToggleTool(IdToolShowPasswords, false);
    m_frame->Command(IdToolShowPasswords);
    // Nothing is queued at this point; hiding the passwords must work without a question.
    EXPECT_TRUE(m_prompts.PasswordQuestions().empty());
    EXPECT_EQ(m_frame->m_listsites->CellText(row, 3), "********");
}

TEST_F(CommandsTest, ProtectedNoteRevealsOnlyAfterTheRightPassword)
{
    SelectNames({"guarded"});
    // For a protected entry the panel with the reveal button stands where the note would be, and
    // the text control stays empty rather than merely covered.
    EXPECT_TRUE(m_frame->m_panelreprompt->IsShown());
    EXPECT_EQ(m_frame->m_textnotes->GetValue(), "");

    m_prompts.QueuePassword("wrong");
    // The event is used twice, once for each answer, because the button and its id stay the same.
    wxCommandEvent click(wxEVT_BUTTON, m_frame->m_buttonreveal->GetId());
    m_frame->m_buttonreveal->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(m_frame->m_panelreprompt->IsShown());
    EXPECT_EQ(m_frame->m_textnotes->GetValue(), "");

    m_prompts.QueuePassword(MasterPassword);
    m_frame->m_buttonreveal->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(m_frame->m_panelreprompt->IsShown());
    // The note text is filled in only now, after the right password.
    EXPECT_EQ(m_frame->m_textnotes->GetValue(), "hidden note");
}

TEST_F(CommandsTest, DeleteSendsIdsAndTheAcknowledgementRemovesBoth)
{
    SelectNames({"alpha", "tool", "guarded", "guarded2"});
    // A single answer is queued: deleting asks once for the whole selection, while copying asks
    // for each protected row.
    m_prompts.QueuePassword(MasterPassword);
    m_frame->Command(wxID_DELETE);
    EXPECT_EQ(m_prompts.PasswordQuestions().size(), 1u); // once for two protected rows
    ASSERT_EQ(m_frame->m_posted.size(), 1u);
    wxEVENT& request = m_frame->m_posted[0];
    // Sites are sent by "aid" and come first. The application follows as "app" and its "appaid",
    // so tool appears as app55 although it was selected second.
    EXPECT_EQ(request.GetString("aid"), "alpha,guarded,guarded2,app55");
    EXPECT_EQ(request.GetString("ajax"), "1");
    EXPECT_FALSE(request.Has("sharedfolderid"));
    // Names the command under which the service's answer comes back; the reply below uses it.
    EXPECT_EQ(request.GetString("_callbackdone"), "deleteack");

    wxEVENT reply(ReceiverFrame);
    reply.SetString("cmd", "deleteack");
    reply.SetLong("rc", 0);
    auto* xml = new XmlReply();
    xml->m_root = {{"_name", "korvatin"}, {"rc", "OK"}};
    // The service confirms two of the four ids and adds one the vault does not hold. What goes
    // from the list is decided by the reply, not by the request, and an unknown id does no harm.
    xml->m_rows.push_back({{"_name", "data"}, {"aid", "alpha,app55,unknown"}});
    reply.SetXmlData(xml);
    m_frame->Events(reply);
    std::vector<wxString> names = Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), wxString("alpha")), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), wxString("tool")), 0);
    // Eight less alpha and tool; the two guarded entries were not confirmed and stay.
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(SearchTotal(), "6");

    // No connection: the error names the code and nothing changes.
    wxEVENT failed(ReceiverFrame);
    failed.SetString("cmd", "deleteack");
    // A code other than 0 with no reply attached stands for a failed transfer, and it appears at
    // the end of the message.
    failed.SetLong("rc", 7);
    m_frame->Events(failed);
    EXPECT_EQ(Messages().back().caption, "Internet Connectivity Failure");
    EXPECT_TRUE(Messages().back().text.EndsWith("Error: 7"));
    EXPECT_EQ(Names().size(), 6u);

    // A reply that came but could not be read is no connection failure.
    wxEVENT unreadable(ReceiverFrame);
    unreadable.SetString("cmd", "deleteack");
    unreadable.SetLong("rc", 2);
    // This mark, and not the code, separates a reply that arrived damaged from a connection that
    // failed.
    unreadable.SetLong("replyunreadable", 1);
    m_frame->Events(unreadable);
    EXPECT_EQ(Messages().back().caption, "Unknown Error");
    EXPECT_EQ(Messages().back().text,
              "The service sent a reply that could not be read.\nPlease try again later.");
    EXPECT_EQ(Names().size(), 6u);
}

// A delete whose request cannot be queued closes the progress window and says so.
TEST_F(CommandsTest, ADeleteThatCannotBeQueuedEndsTheWait)
{
    SelectNames({"beta"});
    // With this switch on, the probe passes the request to the real frame, which needs the pool
    // that the next line stops.
    m_frame->m_realRequests = true;
    wxGetApp().StopRequestPool();
    m_frame->Command(wxID_DELETE);
    // Started again before the checks, so that a failing check cannot leave later tests without a
    // pool.
    wxGetApp().StartRequestPool();
    m_frame->m_realRequests = false;
    // The progress window opens before the request is queued, so a failure to queue must close it
    // or the user would wait for ever.
    EXPECT_EQ(wxGetApp().GetTaskWindow(TaskKind::Progress), nullptr);
    EXPECT_EQ(Messages().back().caption, "Internet Connectivity Failure");
}

TEST_F(CommandsTest, DeleteRefusesNothingSelectedAndCancelled)
{
    m_frame->Command(wxID_DELETE);
    EXPECT_EQ(Messages().back().text, "Please select a row first");
    SelectNames({"beta"});
    // Cancels the question whether to delete, after which nothing may be posted.
    m_prompts.QueueButton(wxCANCEL);
    m_frame->Command(wxID_DELETE);
    EXPECT_TRUE(m_frame->m_posted.empty());
}

TEST_F(CommandsTest, MenuCommandsHandRequestsToTheTaskWindows)
{
    m_frame->Command(IdMenuOpen);
    m_frame->Command(IdMenuExport);
    m_frame->Command(IdMenuAddSite);
    m_frame->Command(IdMenuAddSecureNote);
    m_frame->Command(wxID_EDIT); // nothing selected
    SelectNames({"beta"});
    m_frame->Command(wxID_EDIT);
    // Six commands but five requests: the first edit had no row selected and ended in the "Select
    // Single Row" message.
    EXPECT_EQ(m_frame->m_requests,
              (std::vector<wxString>{"open:opendone", "export:exportdone", "edit:editdone:0",
                                     "edit:editdone:1", "edit:editdone:0"}));
    EXPECT_EQ(Messages().front().caption, "Select Single Row");
}

TEST_F(CommandsTest, CsvExportReadsBackWithPythonsCsvModule)
{
    Vault vault = SmallVault();
    // A line break, quotation marks and a comma in one field are what a CSV writer has to quote;
    // the name below adds a letter outside ASCII.
    vault.m_accounts[0].m_attributes.Set("extra", "line one\nsays \"hi\", ok");
    vault.m_accounts[1].m_attributes.Set("name", wxString::FromUTF8("bëta"));
    m_frame->ShowVault(vault);
    wxString path = TestHome::Root() + "/export.csv";
    wxEVENT done(ReceiverFrame);
    done.SetString("cmd", "exportdone");
    done.SetString("action", "exportcsv");
    // The path comes in the event, so no file dialog is involved.
    done.SetString("filepath", path);
    m_frame->Events(done);
    ASSERT_TRUE(wxFileName::FileExists(path));
    EXPECT_EQ(Messages().back().caption, "Your Data Has Been Exported");

    // An independent reader: Python's csv module, fields joined by US and records by RS.
    wxString out = TestHome::Root() + "/export.out";
    const char* script =
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline='')))\n"
        "open(sys.argv[2],'w',encoding='utf-8').write('\\x1e'.join('\\x1f'.join(r) for r in rows))\n";
    // The script takes both paths as arguments, so they need no quoting inside it.
    const ProgramResult python = RunCapture({"python3", "-c", script, path.utf8_string(), out.utf8_string()},
                                            {}, ProgramOptions().SearchPath());
    ASSERT_EQ(python.exit, 0) << python.errors;
    wxFFile file(out, "rb");
    wxString text;
    ASSERT_TRUE(file.ReadAll(&text, wxConvUTF8));
    // The '\0' switches off wxSplit's escape character, which is a backslash by default and would
    // change fields that contain one.
    wxArrayString records = wxSplit(text, '\x1e', '\0');
    // One record more than there are entries, for the header line. A line break inside a field
    // that was not quoted would raise the count.
    ASSERT_EQ(records.size(), vault.m_accounts.size() + 1);
    EXPECT_EQ(records[0], "url\x1fusername\x1fpassword\x1f"
                          "extra\x1fname\x1fgrouping\x1f"
                          "fav");
    for (std::size_t i = 0; i < vault.m_accounts.size(); ++i)
    {
        const Account& account = vault.m_accounts[i];
        wxArrayString fields = wxSplit(records[i + 1], '\x1f', '\0');
        // Even an entry with empty values must have all seven fields, or the later ones would move
        // to the left.
        ASSERT_EQ(fields.size(), 7u);
        EXPECT_EQ(fields[0], TextFromUtf8(AccountUrl(account)));
        EXPECT_EQ(fields[1], TextFromUtf8(GetAccountUsername(account)));
        // A password shared in hidden stays out, as it does from the clipboard.
        EXPECT_EQ(fields[2], IsSharedIn(account) ? wxString() : TextFromUtf8(GetAccountPassword(account)));
        EXPECT_EQ(fields[3], account.m_attributes.GetText("extra"));
        EXPECT_EQ(fields[4], account.m_attributes.GetText("name"));
        EXPECT_EQ(fields[5], account.m_attributes.GetText("group"));
    }
}

TEST_F(CommandsTest, OpenDoneShowsAParsedVaultAndKeepsTheOldOneOnAFailedParse)
{
    std::vector<wxString> before = Names();
    const char bad[] = "this is no vault";
    OpenDone(bad);
    // The vault on show is replaced only after the new document has been parsed, so a failure
    // leaves the list as it was.
    EXPECT_EQ(Names(), before);

    const char good[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response><accounts></accounts></response>";
    OpenDone(good);
    // A valid document without accounts is a success and does replace the old vault with an empty
    // one.
    EXPECT_TRUE(Names().empty());
}
// A vault that does not read leaves its waiting key behind for nobody: the Cancel that may follow
// keeps the key and address of the vault on show.
TEST_F(CommandsTest, AFailedParseThenCancelKeepsTheKeyAndAddressOnShow)
{
    // The first pair belongs to the vault on show. The Pending pair is what an open in progress
    // has put aside until its vault is read.
    AppProperty::VaultKey.Set("earlier-key");
    AppProperty::Email.Set("earlier@example.com");
    AppProperty::PendingVaultKey.Set("waiting-key");
    AppProperty::PendingEmail.Set("other@example.com");
    const char bad[] = "this is no vault";
    OpenDone(bad);
    wxEVENT cancelled(ReceiverFrame);
    cancelled.SetString("cmd", "opendone");
    // With "ok" there is no document to parse; this is what the open window reports when it closes
    // without a new vault.
    cancelled.SetString("action", "ok");
    m_frame->Events(cancelled);
    EXPECT_TRUE(AppProperty::VaultKey.Get() == "earlier-key"); // keys stay unprinted
    EXPECT_EQ(AppProperty::Email.Get(), "earlier@example.com");
}

// What the editor adds or changes shows in the group list at once, new groups and counts alike.
TEST_F(CommandsTest, EditorChangesRefillTheGroupListWithCounts)
{
    auto count = [this](const wxString& name) -> wxString
    {
        long row = FrameProbe::FindRow(m_frame->m_listgroups, name);
        // A missing group is reported as a word, so it cannot be mistaken for a group with the
        // count 0.
        return row < 0 ? wxString("absent") : m_frame->m_listgroups->GetItemText(row, 1);
    };
    EXPECT_EQ(count("Hobbies"), "absent");
    // The text is both the new entry's id and the count expected after it: the first round creates
    // the group, the second adds to it.
    for (const char* expected : {"1", "2"})
    {
        Account site;
        site.m_attributes = {
            {"aid", expected}, {"name", "Club"}, {"group", "Hobbies"}, {"url", "https://club.example.org/"}};
        // The vault is changed directly and RecordsChanged() called after it, in that order, since
        // the group list is filled again from the vault.
        m_frame->m_vault.m_accounts.push_back(site);
        m_frame->RecordsChanged();
        GuiTest::Pump();
        EXPECT_EQ(count("Hobbies"), expected);
    }
}

// Folders whose key cannot be recovered: what could be read is shown, and the loss is said once in a
// message and stays in the status bar.
TEST_F(CommandsTest, OpenDoneSaysHowManySharedFoldersCouldNotBeOpened)
{
    Vault vault = SmallVault();
    for (const char* id : {"7", "8"})
    {
        // A shared folder whose encrypted key does not lead to a usable key, so the folder cannot
        // be opened while the entries of the vault can.
        Share lost;
        lost.m_id = id;
        lost.m_encryptedKey = "00ff";
        lost.m_encryptedName = "lost";
        vault.m_shares.push_back(lost);
    }
    const std::string keyText = AppProperty::VaultKey.Get().utf8_string();
    // SerialiseVault gives the vault encrypted under the key. OpenDone needs the plain document,
    // so that layer is taken off first.
    const SecureBytes plain = Decrypt(keyText, SerialiseVault(vault, keyText), true, false);
    const std::string body(plain.begin(), plain.end());
    // Checks that the decryption gave a vault document before it is handed on; otherwise a failed
    // parse would look like the failure under test.
    ASSERT_EQ(body.rfind("KVB64", 0), 0u);
    m_prompts.Clear();
    OpenDone(body);

    EXPECT_FALSE(Names().empty());
    // Two folders are lost but a single message appears, with the number in it.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].caption, "Some Data Could Not Be Opened");
    EXPECT_EQ(Messages()[0].text, "2 shared folders could not be opened");
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(0), "2 shared folders could not be opened");
}

// The schedules of the keys of a vault that is replaced do not outlive it.
TEST_F(CommandsTest, ReplacingTheVaultForgetsTheKeySchedules)
{
    const std::string keyText = AppProperty::VaultKey.Get().utf8_string();
    // Done for its effect: decrypting leaves key schedules in the cache. The assertion below
    // proves that there is something to forget.
    EXPECT_FALSE(Decrypt(keyText, SerialiseVault(SmallVault(), keyText), true, false).empty());
    ASSERT_GT(KeptKeySchedules(), 0u);
    // Even an empty vault replaces the old one, and the cache must be empty as soon as the call
    // returns.
    m_frame->ShowVault(Vault());
    EXPECT_EQ(KeptKeySchedules(), 0u);
}
} // namespace
