/*
 * Runs the program's real windows against a development service started anew for each test. SetUp
 * starts the service, points the program at its address and then installs Answers, a hook that
 * replies to modal dialogs so that none of them blocks the test. The helpers open a task window
 * through a menu command, fill its named controls and send the events a click would send;
 * WaitClosed then pumps the event loop until the progress window stays away. What happened is read
 * back from the list controls, the status bar, the request log or the vault the service stores.
 * TearDown closes the task windows while the hook and the service still exist.
 */
#include "StoryDriver.h"

#include "Seed.h"
#include "crypto/KeyDerivation.h"
#include "ground/AppProperties.h"
#include "ground/PropertyStore.h"
#include "session/ListColumns.h"
#include "session/OfflineCopy.h"
#include "support/DesktopProbe.h"
#include "support/GuiTestMain.h"
#include "support/ProgramRunner.h"
#include "support/TestHome.h"
#include "ui/main/ClipboardGuard.h"
#include "ui/main/FBframe.h"
#include "vault/ListModel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace Story
{
Answers::Answers()
{
    // wxWidgets calls Enter() for modal dialogs once the hook is registered; the destructor has to
    // unregister it before the object goes.
    Register();
}

Answers::~Answers()
{
    Unregister();
}

void Answers::QueueButton(int id)
{
    // The empty text also goes into the field if the dialog that takes this answer is a text entry
    // dialog.
    m_queue.push_back({id, wxString()});
}

void Answers::QueuePassword(const wxString& password)
{
    m_queue.push_back({wxID_OK, password});
}

bool Answers::SawMessage(const wxString& part) const
{
    // Matches message text, case included, and not titles. Dialogs that are not message boxes are
    // recorded with an empty message, so they can be found by title in the transcript alone.
    return std::any_of(m_seen.begin(), m_seen.end(),
                       [&](const Shown& shown) { return shown.m_message.Contains(part); });
}

std::string Answers::Transcript() const
{
    std::string text;
    for (const Shown& shown : m_seen)
        text += "[" + shown.m_title.utf8_string() + "] " + shown.m_message.utf8_string() + "\n";
    return text;
}

int Answers::Enter(wxDialog* dialog)
{
    Shown shown{dialog->GetTitle(), wxString()};
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
    {
        // A message box keeps its caption and text in its own members, so they are read from there
        // and not from the window title.
        shown.m_title = box->GetTitle();
        shown.m_message = box->GetMessage();
    }
    m_seen.push_back(shown);

    // Recording comes first and answering second, so a dialog nobody queued for still shows up in
    // the transcript. Answers are used up in the order they were queued, whatever kind of dialog
    // asks.
    Answer answer{wxID_OK, wxString()};
    if (!m_queue.empty())
    {
        answer = m_queue.front();
        m_queue.pop_front();
    }
    if (auto* entry = dynamic_cast<wxTextEntryDialog*>(dialog))
        entry->SetValue(answer.m_text);
    // A result other than wxID_NONE makes wxWidgets skip showing the dialog and return this id
    // from ShowModal at once.
    return answer.m_id;
}

void Fixture::SetUp()
{
    // Stored() passes the same 500 when it logs in to read the vault back; change the two
    // together.
    SetIterationCount(500);
    // Each story starts without the offline copies an earlier one's log-ins left.
    wxFileName::Rmdir(OfflineCopy::Folder(), wxPATH_RMDIR_RECURSIVE);
    m_requestLog = (TestHome::NewFolder("requests") + "/requests.log").utf8_string();
    // The service picks its port when it is given 0, so its address is read from Base() after the
    // start has been checked. The database file and the request log are new for each test.
    m_server = std::make_unique<DevserverTest::ServerProcess>(
        std::vector<std::string>{"serve", "--port", "0", "--data", DevserverTest::FreshDataFile("stories.db"),
                                 "--seed", "demo", "--request-log", m_requestLog});
    ASSERT_TRUE(m_server->Started());
    AppProperty::BaseUrl.Set(wxString::FromUTF8(m_server->Base()));
    // Created last, after the service is known to run; from here on a modal dialog is answered and
    // does not wait for a user.
    m_answers = std::make_unique<Answers>();
    Main()->SetSize(1400, 900);
    GuiTest::Pump();
}

void DesktopFixture::SetUp()
{
    // Checked before the base set-up, so that without a window manager no service is started at
    // all.
    ASSERT_TRUE(Desktop::ManagerRunning()) << "window tests run under scripts/with-openbox.sh";
    Fixture::SetUp();
    Main()->Maximize(true);
    GuiTest::Pump();
}

void Fixture::TearDown()
{
    // The windows are closed before the hook is dropped, so a question asked on closing still gets
    // its answer, and before the service is stopped.
    for (TaskKind kind : {TaskKind::Progress, TaskKind::Export, TaskKind::Open, TaskKind::Edit,
                          TaskKind::Preferences, TaskKind::Report})
        wxGetApp().CloseTaskWindow(kind);
    GuiTest::Pump();
    m_answers.reset();
    m_server.reset();
}

std::vector<std::string> Fixture::Requests() const
{
    // The log is read from the start at each call, so the result holds the requests since SetUp. A
    // log that cannot be opened gives an empty list.
    std::vector<std::string> commands;
    std::ifstream log(m_requestLog);
    for (std::string line; std::getline(log, line);)
        commands.push_back(line);
    return commands;
}

testing::AssertionResult Fixture::InFront(const std::string& title)
{
    const auto pid = static_cast<unsigned long>(::getpid());
    // The wait's own result is dropped and the state asked for once more, so that a failure
    // carries the probe's explanation. The process id keeps windows of other programs with the
    // same title from matching.
    GuiTest::PumpUntil([&] { return static_cast<bool>(Desktop::StandsInFront(pid, title)); });
    return Desktop::StandsInFront(pid, title);
}

bool Fixture::Keys(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProgramRunner xdotool(command, ProgramOptions().SearchPath());
    if (!xdotool.Started())
        return false;
    // The key events are delivered to this very process, so its event loop has to run while
    // xdotool does. The second pump handles events that arrive as xdotool ends.
    GuiTest::PumpUntil([&] { return !xdotool.Running(); });
    GuiTest::Pump();
    return xdotool.Finish() == 0;
}

void Fixture::Command(int id)
{
    GuiTest::Choose(Main(), id);
}

void Fixture::Click(wxButton* button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsEnabled());
    // The handler runs inside this call, without the mouse. A failed assertion above returns from
    // Click only, so the caller carries on.
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

void Fixture::Choose(wxRadioButton* radio)
{
    ASSERT_NE(radio, nullptr);
    // SetValue changes the button without sending an event, so the event is sent by hand for the
    // handler that reacts to the choice.
    radio->SetValue(true);
    wxCommandEvent selected(wxEVT_RADIOBUTTON, radio->GetId());
    selected.SetEventObject(radio);
    radio->ProcessWindowEvent(selected);
}

bool Fixture::WaitClosed(TaskKind kind)
{
    // The window's own checks run inside the click; a request in flight shows the progress window,
    // which every outcome closes (a log-in may open it again for its next round trip).
    int quiet = 0;
    const bool settled = GuiTest::PumpUntil(
        [&]
        {
            // Ten checks in a row must find no progress window. If it is absent nine times and
            // then opens for the next round trip, the count falls back to 0 and the wait goes on.
            quiet = TaskWindow(TaskKind::Progress) == nullptr ? quiet + 1 : 0;
            return quiet >= 10;
        });
    GuiTest::Pump();
    // The task window is looked at after things have settled: still open means the program refused
    // the input or the request failed.
    return settled && TaskWindow(kind) == nullptr;
}

bool Fixture::PressOpen(wxTopLevelWindow* window)
{
    Click(Control<wxButton>(window, "open"));
    return WaitClosed(TaskKind::Open);
}

bool Fixture::LogIn(const wxString& email, const wxString& password, bool remember)
{
    Command(IdMenuOpen);
    wxTopLevelWindow* window = TaskWindow(TaskKind::Open);
    if (window == nullptr)
        return false;
    // Sets the value without running the button's handler; Choose() is used where that handler
    // matters, as in OpenFile().
    Control<wxRadioButton>(window, "online")->SetValue(true);
    Control<wxComboBox>(window, "email")->SetValue(email);
    Control<wxTextCtrl>(window, "password")->SetValue(password);
    Control<wxCheckBox>(window, "rememberemail")->SetValue(remember);
    return PressOpen(window);
}

bool Fixture::OpenFile(const wxString& email, const wxString& password, const wxString& path)
{
    Command(IdMenuOpen);
    wxTopLevelWindow* window = TaskWindow(TaskKind::Open);
    if (window == nullptr)
        return false;
    Choose(Control<wxRadioButton>(window, "file"));
    if (!email.empty())
        Control<wxComboBox>(window, "email")->SetValue(email);
    Control<wxTextCtrl>(window, "password")->SetValue(password);
    Control<wxComboBox>(window, "datafile")->SetValue(path);
    return PressOpen(window);
}

int Fixture::SiteColumn(const wxString& heading)
{
    wxListCtrl* sites = Sites();
    for (int column = 0; column < sites->GetColumnCount(); ++column)
    {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        sites->GetColumn(column, item);
        if (item.GetText() == heading)
            return column;
    }
    ADD_FAILURE() << "no site column " << heading;
    // The failure is already recorded; a valid index lets the caller go on.
    return 0;
}

std::vector<wxString> Fixture::SiteColumnTexts(const wxString& heading)
{
    const int column = SiteColumn(heading);
    std::vector<wxString> texts;
    for (long row = 0; row < Sites()->GetItemCount(); ++row)
        texts.push_back(Sites()->GetItemText(row, column));
    return texts;
}

std::vector<wxString> Fixture::SiteNames()
{
    std::vector<wxString> names = SiteColumnTexts(SiteListColumns().Heading(SiteColumnId::Name));
    // Sorted so that comparisons do not depend on the order in which the list shows its rows.
    std::sort(names.begin(), names.end());
    return names;
}

long Fixture::SiteRow(const wxString& name)
{
    const std::vector<wxString> names = SiteColumnTexts(SiteListColumns().Heading(SiteColumnId::Name));
    const auto found = std::find(names.begin(), names.end(), name);
    // The texts were collected row by row from 0, so the position in the vector is the row number.
    // Of several equal names the first row wins.
    return found == names.end() ? -1 : static_cast<long>(found - names.begin());
}

void Fixture::SelectSites(const std::vector<wxString>& names)
{
    wxListCtrl* sites = Sites();
    // The state mask names the selected flag and the new state is 0, so this clears the old
    // selection before the wanted rows are set.
    for (long row = 0; row < sites->GetItemCount(); ++row)
        sites->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    for (const wxString& name : names)
    {
        const long row = SiteRow(name);
        ASSERT_GE(row, 0) << "no row " << name;
        sites->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    GuiTest::Pump();
}

wxString Fixture::StatusText(int field)
{
    return Main()->GetStatusBar()->GetStatusText(field);
}

Vault Fixture::Stored()
{
    Vault stored;
    // Logs in to the service separately from the program, so the result shows what was really
    // stored and not what the window holds.
    EXPECT_TRUE(DevserverTest::LoginAndParse(m_server->Base(), DemoEmail, 500, stored));
    return stored;
}

const Account* Fixture::FindByName(const Vault& vault, const wxString& name)
{
    const auto found = std::find_if(vault.m_accounts.begin(), vault.m_accounts.end(),
                                    [&](const Account& a) { return a.m_attributes.GetText("name") == name; });
    // The pointer leads into the vault passed in: keep that vault in a variable, since a temporary
    // would be gone before the pointer is used.
    return found == vault.m_accounts.end() ? nullptr : &*found;
}

std::vector<wxString> Fixture::SeedNames()
{
    std::vector<wxString> names;
    // The seed holds several accounts' data in one list; the names of the demo address are picked
    // out and sorted to match SiteNames().
    for (const SeedAccount& account : DemoAccounts())
        if (account.m_email == DemoEmail)
            for (const SeedEntry& entry : account.m_entries)
                names.push_back(wxString::FromUTF8(entry.m_name));
    std::sort(names.begin(), names.end());
    return names;
}

wxString Fixture::Home()
{
    return wxString::FromUTF8(std::getenv("HOME"));
}
} // namespace Story
