// The main window's search, clipboard and reveal commands, the entry commands and its receiver.

#include "ui/main/Frame.h"

#include "crypto/FieldCipher.h"
#include "crypto/KeyDerivation.h"
#include "ground/AppProperties.h"
#include "ground/Diagnostics.h"
#include "ground/FileHelpers.h"
#include "ground/UserPrompts.h"
#include "messaging/ThreadSend.h"
#include "messaging/XmlReply.h"
#include "session/BaseUrl.h"
#include "session/ChangeOutcome.h"
#include "session/ColumnWidths.h"
#include "session/EntryRules.h"
#include "session/ExportVerification.h"
#include "session/LaunchBrowser.h"
#include "session/ListColumns.h"
#include "session/Login.h"
#include "session/OpenWarnings.h"
#include "session/PendingOpen.h"
#include "session/SettingsRegistry.h"
#include "ui/app/App.h"
#include "ui/main/ClipboardGuard.h"
#include "ui/main/SiteList.h"
#include "vault/CsvText.h"
#include "vault/SecretText.h"
#include "vault/VaultParser.h"

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/srchctrl.h>
#include <wx/utils.h>

#include <string_view>
#include <utility>

namespace
{
const wxString NoMasterPrompt("donotpromptformasterpassword");

// The frame whose vault new encryptions follow.
Frame* g_shownVaultFrame = nullptr;
// A copy of the shown vault's mode, taken in ShowingVault. It counts only while g_shownVaultFrame
// is set; after ForgetCbcModeSource the old value stays here but is no longer looked at.
bool g_shownVaultCbc = false;
} // namespace

// ---- vault mode for encryption

void Frame::InstallCbcModeSource()
{
    // The lambda captures nothing and reads the two globals at each call, so it follows a change
    // of vault and outlives any one frame. With no frame showing a vault it answers false.
    SetCbcModeSource([] { return g_shownVaultFrame != nullptr && g_shownVaultCbc; });
}

// Withdraws this frame as the source of the mode. A frame that is not the current source changes
// nothing, so closing an older frame cannot unhook a newer one.
void Frame::ForgetCbcModeSource()
{
    if (g_shownVaultFrame == this)
        g_shownVaultFrame = nullptr;
}

// Makes this frame the one that decides the mode for new encryptions. The mode is copied at this
// moment, so a later change of m_vault takes effect here only after another call.
void Frame::ShowingVault()
{
    g_shownVaultFrame = this;
    g_shownVaultCbc = m_vault.m_cbcMode;
}

// ---- search

void Frame::LoadSearchHistory()
{
    for (const wxString& text : Setting::SearchHistory.GetAll())
    {
        if (m_searchhistory->GetMenuItemCount() >= HistoryLimit)
            break;
        m_searchTexts.push_back(text);
        m_searchhistory->Append(wxID_ANY, MenuLabelFor(text),
                                wxString::Format(_("Case insensitive search for %s"), text));
    }
}

// The searches as typed, top first; the menu labels only show them ("&" and tabs mean something there).
std::vector<wxString> Frame::SearchHistory() const
{
    return m_searchTexts;
}

void Frame::OnSearchUpdated(wxCommandEvent& event)
{
    event.Skip();
    long resultsRow = -1;
    for (long row = 0; row < m_listgroups->GetItemCount(); ++row)
        if (m_listgroups->GetItemText(row, 0) == Groupview::SearchResults())
        {
            resultsRow = row;
            break;
        }
    Error(resultsRow > 0, "OnSearchUpdated() could not find group");
    const int totalColumn = GroupListColumns().Position(GroupColumnId::Total);
    Error(totalColumn != -1, "OnSearchUpdated() Could not find group column");

    if (resultsRow > 0)
    {
        bool resultsSelected = false;
        for (long row = m_listgroups->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
             row = m_listgroups->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        {
            if (row == resultsRow)
                resultsSelected = true;
            else
                m_listgroups->SetItemState(row, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        }
        if (!resultsSelected)
        {
            m_suppressGroupSelection = true;
            m_listgroups->SetItemState(resultsRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            m_suppressGroupSelection = false;
        }
    }

    bool revealed = m_toolbar->GetToolState(IdToolShowPasswords);
    ClearDetails();
    m_textnotes->Clear();
    DeleteAllItems();
    m_listsites->Freeze();
    m_listsites->SetRevealed(revealed);
    for (std::size_t index : m_searchIndex.Find(m_vault, m_searchctrl->GetValue(), revealed))
        AddSite(m_vault.m_accounts[index]);
    RestripeList(m_listsites, true);
    m_listsites->Thaw();

    if (resultsRow > 0 && totalColumn != -1)
        m_listgroups->SetItem(resultsRow, totalColumn, wxString::Format("%d", m_listsites->GetItemCount()));
}

// Enters the typed text in the history, saves the history, and runs the search again. An empty
// text is not recorded.
void Frame::OnSearchEnter(wxCommandEvent& event)
{
    event.Skip();
    wxString text = m_searchctrl->GetValue();
    if (text.empty())
        return;
    std::vector<wxString> history = SearchHistory();
    HistoryEnter(history, text);
    // The menu is rebuilt from nothing because entering a text can change the order of the others.
    // Destroying the item at position 0 moves the rest up, so the loop ends when the menu is
    // empty.
    while (m_searchhistory->GetMenuItemCount() > 0)
        m_searchhistory->Destroy(m_searchhistory->FindItemByPosition(0));
    for (const wxString& entry : history)
        m_searchhistory->Append(wxID_ANY, MenuLabelFor(entry),
                                wxString::Format(_("Case insensitive search for %s"), entry));
    // Has to come before the rewrite below, which saves m_searchTexts through SearchHistory().
    m_searchTexts = history;
    DBRewriteSearchHistory();
    wxCommandEvent search(wxEVT_TEXT, m_searchctrl->GetId());
    OnSearchUpdated(search);
}

// Takes the current text out of the history and then empties the control. A text that is not in
// the history is just cleared from the control.
void Frame::OnSearchButtonCancel(wxCommandEvent&)
{
    wxString text = m_searchctrl->GetValue();
    if (text.empty())
        return;
    for (std::size_t position = 0; position < m_searchTexts.size(); ++position)
        if (m_searchTexts[position] == text)
        {
            // The menu item and the text at the same position go together. With texts a, b, c and
            // "b" in the control, position 1 leaves both lists, and c moves to position 1 in each.
            if (position < m_searchhistory->GetMenuItemCount())
                m_searchhistory->Destroy(m_searchhistory->FindItemByPosition(position));
            m_searchTexts.erase(m_searchTexts.begin() + static_cast<std::ptrdiff_t>(position));
            break;
        }
    DBRewriteSearchHistory();
    // The text-changed event of the emptied control runs the search.
    m_searchctrl->SetValue(wxEmptyString);
}

// Finds the chosen item's position by its id and searches for the text at that position. The label
// cannot be used for this, as it is altered for display.
void Frame::OnSearchHistorySelected(wxCommandEvent& event)
{
    std::size_t position = 0;
    for (const wxMenuItem* item : m_searchhistory->GetMenuItems())
    {
        if (item->GetId() == event.GetId())
            break;
        ++position;
    }
    // When no item has the event's id, position ends up as the number of items, which this check
    // turns away.
    if (position >= m_searchTexts.size())
        return;
    m_searchctrl->SetValue(m_searchTexts[position]);
    wxCommandEvent search(wxEVT_TEXT, m_searchctrl->GetId());
    OnSearchUpdated(search);
}

void Frame::DBRewriteSearchHistory()
{
    Setting::SearchHistory.Clear();
    for (const wxString& text : SearchHistory())
        Setting::SearchHistory.Add(text);
    Error(static_cast<bool>(Settings().Save()), "DBRewriteSearchHistory() could not save the settings");
}

// ---- clipboard and reveal

std::vector<const Account*> Frame::SelectedAccounts() const
{
    // The result points to the accounts the rows refer to and must not be kept past a change of
    // the vault. Rows without an account are skipped, so it can be shorter than the count of
    // selected rows.
    std::vector<const Account*> accounts;
    for (long row = m_listsites->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = m_listsites->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    {
        const SiteRowData* data = m_listsites->RowData(row);
        if (data != nullptr && data->m_account != nullptr)
            accounts.push_back(data->m_account);
    }
    return accounts;
}

void Frame::CopyField(KnownAttribute field)
{
    if (m_listsites->GetSelectedItemCount() == 0)
    {
        Prompts().MessageBox(_("Please select a row first"), _("Data Was Not Copied to the Clipboard"),
                             wxOK | wxICON_WARNING);
        return;
    }
    bool revealed = m_toolbar->GetToolState(IdToolShowPasswords);
    std::vector<wxString> values;
    for (const Account* account : SelectedAccounts())
    {
        if (field == KnownAttribute::Password && IsSharedIn(*account))
        {
            Prompts().MessageBox(
                _("Sorry, this is a shared account.\n\nYou are not permitted to copy the password."),
                _("Data Was Not Copied to the Clipboard"), wxOK | wxICON_WARNING);
            return;
        }
        if (!revealed && NeedsCopyReprompt(*account, field, m_vault) && !PromptMasterPassword())
            return;
        values.push_back(CopyFieldValue(*account, field));
    }
    wxString text = JoinCopyText(values);
    CopyAndNotify(text, field == KnownAttribute::Password);
    WipeText(text);
    for (wxString& value : values)
        WipeText(value);
}

void Frame::CopyAndNotify(const wxString& text, bool password)
{
    App* app = RunningApp();
    ClipboardGuard* clipboard = app != nullptr ? app->Clipboard() : nullptr;
    Error(clipboard != nullptr, "CopyAndNotify() no clipboard");
    // Notes can be as secret as passwords: neither is handed to a clipboard manager.
    bool secret = password || m_copyingNotes;
    if (clipboard == nullptr || !clipboard->SetClipboardText(text, 2, secret))
        return;
    Prompts().MessageBox(CopyConfirmation(text, password, clipboard->ClearSeconds()),
                         _("Your Data Was Copied to the Clipboard"), wxOK | wxICON_INFORMATION);
}

void Frame::ClearOwnClipboard()
{
    App* app = RunningApp();
    if (app != nullptr && app->Clipboard() != nullptr)
        app->Clipboard()->ClearIfOurs();
}

void Frame::OnMenuCopyUsername(wxCommandEvent&)
{
    CopyField(KnownAttribute::Username);
}

void Frame::OnMenuCopyPassword(wxCommandEvent&)
{
    CopyField(KnownAttribute::Password);
}

void Frame::OnMenuCopyURL(wxCommandEvent&)
{
    CopyField(KnownAttribute::Url);
}

void Frame::OnMenuCopyNotes(wxCommandEvent&)
{
    m_copyingNotes = true;
    CopyField(KnownAttribute::Extra);
    m_copyingNotes = false;
}

void Frame::OnMenuCopySiteName(wxCommandEvent&)
{
    CopyField(KnownAttribute::Name);
}

void Frame::OnMenuCopyGroupName(wxCommandEvent&)
{
    CopyField(KnownAttribute::Group);
}

// Does from the menu what a press on the toolbar button does. Only turning the passwords on asks
// for the master password; turning them off does not.
void Frame::OnMenuRevealPasswords(wxCommandEvent& event)
{
    if (!m_toolbar->GetToolState(IdToolShowPasswords) && !PromptMasterPassword())
        return;
    // The tool is switched first because OnToolShowPasswords reads its state. From off, the prompt
    // is answered, the tool goes on, and the mark in the event keeps the handler from asking a
    // second time.
    m_toolbar->ToggleTool(IdToolShowPasswords, !m_toolbar->GetToolState(IdToolShowPasswords));
    event.SetString(NoMasterPrompt);
    OnToolShowPasswords(event);
}

void Frame::OnToolShowPasswords(wxCommandEvent& event)
{
    Error(SiteListColumns().Position(SiteColumnId::Password) != -1,
          "OnToolShowPasswords() could not find password column");
    bool pressed = m_toolbar->GetToolState(IdToolShowPasswords);
    if (pressed && event.GetString() != NoMasterPrompt && !PromptMasterPassword())
    {
        m_toolbar->ToggleTool(IdToolShowPasswords, false);
        return;
    }
    m_listsites->SetRevealed(pressed);
    m_listsites->Refresh();
}

// Shows the notes held back in AppProperty::ProtectedNotes once the master password is given.
// After a refusal the panel that asks for it stays in place.
void Frame::OnButtonReveal(wxCommandEvent&)
{
    if (!PromptMasterPassword())
        return;
    m_textnotes->SetValue(AppProperty::ProtectedNotes.Get());
    m_textnotes->SetBackgroundColour(wxColour("#F0F0F0"));
    m_panelreprompt->Hide();
    m_panelnotes->Layout();
    m_panelnotes->Refresh();
    m_textnotes->Refresh();
}

// A click on the prompt's text acts like a press of the reveal button, with the same password
// check.
void Frame::OnStaticTextLeftDownReprompt(wxMouseEvent&)
{
    wxCommandEvent reveal(wxEVT_BUTTON, m_buttonreveal->GetId());
    OnButtonReveal(reveal);
}

int Frame::SiteColumnAt(int x) const
{
    // A list scrolled sideways shows its columns shifted left by the scroll position.
    const int scrolled = m_listsites->CalcUnscrolledPosition(wxPoint(0, 0)).x;
    return ColumnAtX(SiteColumnWidths(), x, scrolled);
}

void Frame::OnListLeftDClickSite(wxMouseEvent& event)
{
    event.Skip();
    int flags = 0;
    long column = -1;
    long row = m_listsites->HitTest(event.GetPosition(), flags, &column);
    // The generic list control does not report the column; it follows from the column widths.
    if (column < 0)
        column = SiteColumnAt(event.GetPosition().x);
    const SiteColumns::Column* clicked = SiteListColumns().At(static_cast<int>(column));
    if (row == wxNOT_FOUND || (flags & wxLIST_HITTEST_ONITEM) == 0 || clicked == nullptr)
        return;
    if (clicked->m_id == SiteColumnId::Password)
    {
        wxCommandEvent copy(wxEVT_MENU, IdMenuCopyPassword);
        OnMenuCopyPassword(copy);
        return;
    }
    CopyAndNotify(m_listsites->CellText(row, column), false);
}

// ---- entry commands

void Frame::HandOutRequest(wxEVENT& request, const wxString& callback)
{
    request.SetCallback(this, ReceiverFrame, callback);
}

void Frame::OnMenuOpen(wxCommandEvent&)
{
    wxEVENT request;
    HandOutRequest(request, "opendone");
    RequestOpenWindow(request);
}

void Frame::OnMenuExport(wxCommandEvent&)
{
    wxEVENT request;
    HandOutRequest(request, "exportdone");
    RequestExportWindow(request);
}

void Frame::AddEntry(const wxString& sn)
{
    wxEVENT request;
    HandOutRequest(request, "editdone");
    Account account;
    account.m_attributes.Set(KnownAttribute::Sn, sn);
    RequestEditWindow(request, account);
}

void Frame::OnMenuAddSite(wxCommandEvent&)
{
    AddEntry("0");
}

void Frame::OnMenuAddSecureNote(wxCommandEvent&)
{
    AddEntry("1");
}

void Frame::OnMenuEdit(wxCommandEvent&)
{
    if (m_listsites->GetSelectedItemCount() != 1)
    {
        Prompts().MessageBox(_("Please select a single row first"), _("Select Single Row"),
                             wxOK | wxICON_WARNING);
        return;
    }
    std::vector<const Account*> accounts = SelectedAccounts();
    // A selected row may carry no account, so one selected row does not ensure an account to edit.
    if (accounts.empty())
        return;
    EditAccount(*accounts.front());
}

// Both the menu and the security report come through here, so an entry that needs the master
// password asks for it on either way.
void Frame::EditAccount(const Account& account)
{
    if (NeedsEntryReprompt(account, m_vault) && !PromptMasterPassword())
        return;
    wxEVENT request;
    HandOutRequest(request, "editdone");
    RequestEditWindow(request, account);
}

void Frame::OnMenuSecurityReport(wxCommandEvent&)
{
    // The report hands back an id rather than an account, so the entry is looked up in the vault
    // as it stands when the user picks it.
    if (App* app = RunningApp())
        app->OpenReportWindow(m_vault, [this](const wxString& id) { EditEntryWithId(id); });
}

void Frame::EditEntryWithId(const wxString& id)
{
    for (const Account& account : m_vault.m_accounts)
    {
        // An empty id must match nothing; otherwise it would open the first entry whose own id is
        // empty. The attribute that holds the id depends on the account.
        if (id.empty() || account.m_attributes.GetText(EntryIdName(account)) != id)
            continue;
        EditAccount(account);
        return;
    }
}

void Frame::OnMenuDelete(wxCommandEvent&)
{
    if (m_listsites->GetSelectedItemCount() == 0)
    {
        Prompts().MessageBox(_("Please select a row first"), _("Select Row"), wxOK | wxICON_WARNING);
        return;
    }
    DeletePlan plan = PlanDelete(m_vault, SelectedAccounts());
    switch (plan.m_outcome)
    {
    case DeletePlan::Outcome::NothingSelected:
        return;
    case DeletePlan::Outcome::ReadOnlyFolder:
        Prompts().MessageBox(_("Sorry, this shared folder is read-only."), _("Message"), wxOK | wxCENTRE);
        return;
    case DeletePlan::Outcome::Mixed:
        Prompts().MessageBox(_("Sorry, you cannot perform this operation on a mix of shared and non-shared "
                               "folders, or multiple shared folders at once."),
                             _("Message"), wxOK | wxCENTRE);
        return;
    case DeletePlan::Outcome::Ready:
        break;
    }
    if (plan.m_reprompt && !PromptMasterPassword())
        return;
    if (Prompts().MessageBox(_("Are you sure you would like to delete the selected items?"),
                             _("Delete Confirmation"), wxOK | wxCANCEL | wxICON_WARNING) != wxOK)
        return;
    RequestProgressWindow();
    wxEVENT request;
    request.SetString("ajax", "1");
    request.SetString("extjs", "1");
    request.SetString("delete", "1");
    request.SetString("aid", plan.m_ids);
    if (!plan.m_sharedFolderId.empty())
        request.SetString("sharedfolderid", plan.m_sharedFolderId);
    HandOutRequest(request, "deleteack");
    SetChangeControls(request, "delete");
    m_deleteIds = plan.m_ids;
    PostRequest(request, "delete");
}

void Frame::OnMenuHelp(wxCommandEvent&)
{
    LaunchBrowser("http://" + ServiceDomain() + "/docs/help.php?from=brimel");
}

void Frame::OnMenuAbout(wxCommandEvent&)
{
    wxString message =
        _("Korvatin Brimel\nVersion ") + AppProperty::AppVersion.Get() + " " +
        _("\n\nCopyright (C) Korvatin Brimel developers. Provided as is, without warranty of any "
          "kind.");
    Prompts().MessageBox(message, _("About Korvatin Brimel"), wxOK | wxICON_INFORMATION);
}

// ---- the task windows and the request pool

void Frame::RequestOpenWindow(wxEVENT& request)
{
    if (App* app = RunningApp())
        app->OpenOpenWindow(request);
}

void Frame::RequestExportWindow(wxEVENT& request)
{
    if (App* app = RunningApp())
        app->OpenExportWindow(request, &m_vault);
}

void Frame::RequestEditWindow(wxEVENT& request, const Account& account)
{
    // The editor gets a pointer to m_vault itself and calls RecordsChanged after changing it, so
    // the frame and its vault must outlive the editor window.
    if (App* app = RunningApp())
        app->OpenEditWindow(request, account, &m_vault, [this] { RecordsChanged(); });
}

void Frame::RequestProgressWindow()
{
    if (App* app = RunningApp())
        app->OpenProgressWindow();
}

// Rebuilds the rows, the groups and the counts after the accounts in m_vault have changed. The
// editor and EventDeleteAck both end here.
void Frame::RecordsChanged()
{
    // The site rows point into m_vault's accounts, which the editor has just added to or replaced.
    m_vaultLock.EntriesChanged();
    DeleteAllItems();
    VaultChanged();
    // The search below selects its own row in the refilled group list.
    m_listgroups->Freeze();
    // Refilling the group list can raise selection events, which are not the user's choice and
    // should not fill the site list.
    m_suppressGroupSelection = true;
    FillGroups(m_vault);
    m_suppressGroupSelection = false;
    SetStatusText(CountsText(CountGroupNames(m_vault), m_vault.m_accounts.size()), 1);
    m_listgroups->Thaw();
    // The search fills the site list again from the changed accounts, using the text still in the
    // search control.
    wxCommandEvent search(wxEVT_TEXT, m_searchctrl->GetId());
    OnSearchUpdated(search);
}

// Queues the request for the pool, whose reply arrives in Events. With no pool, or when the pool
// does not take it, the progress window is closed and the user is told.
void Frame::PostRequest(wxEVENT& request, const wxString& command)
{
    App* app = RunningApp();
    ThreadSend* pool = app != nullptr ? app->RequestPool() : nullptr;
    Error(pool != nullptr, "PostRequest() no request pool");
    if (pool != nullptr && pool->Post(request, command))
        return;
    // A request that never reached the queue gets no reply: end the wait here.
    if (app != nullptr)
        app->CloseProgressWindow();
    Prompts().MessageBox(_("We could not connect to the Internet.\nPlease check your Internet settings and "
                           "try again.\nError: ") +
                             _("the request could not be sent"),
                         _("Internet Connectivity Failure"), wxOK | wxICON_ERROR);
}

// ---- replies

void Frame::Events(wxEVENT& event)
{
    wxString command = event.GetString("cmd");
    App* app = RunningApp();
    if (command == wxString("opendone"))
        EventOpenDone(event);
    else if (command == wxString("editdone"))
    {
        if (app != nullptr)
            app->CloseEditWindow();
    }
    else if (command == wxString("exportdone"))
        EventExportDone(event);
    else if (command == wxString("deleteack"))
        EventDeleteAck(event);
    else if (command == wxString("deletecheckack"))
        EventDeleteCheck(event);
    else
        Error(false, wxString::Format("Frame::Events() received invalid cmd=%s", command));
}

void Frame::EventOpenDone(wxEVENT& event)
{
    App* app = RunningApp();
    // Any action other than "parsexml" brings no data to read, so the open is simply finished.
    if (event.GetString("action") != wxString("parsexml"))
    {
        if (app != nullptr)
            app->FinishOpen();
        return;
    }
    // The data belongs to this method from here on; a null result is reported below and treated
    // like a vault that cannot be read.
    std::unique_ptr<SecureString> data = TakeOpenData(event);
    bool parsed = false;
    std::vector<wxString> warnings;
    if (data != nullptr)
    {
        Vault vault;
        parsed = ParseXml(std::string_view(data->data(), data->size()), VaultKeyText(), vault);
        if (parsed)
        {
            // The warnings have to be collected before the next line moves the vault away.
            warnings = OpenWarnings(vault);
            ShowVault(std::move(vault));
        }
    }
    else
        Error(false, "opendone without data");
    // A vault that could not be read leaves nothing waiting for a later Cancel to take.
    if (!parsed)
        DropPendingOpen(Properties());
    if (app != nullptr)
    {
        // The open is finished only after a successful parse, while the progress window is closed
        // either way.
        if (parsed)
            app->FinishOpen();
        app->CloseProgressWindow();
    }
    // The data as read (its secret values still encrypted) is what unlocking parses again.
    if (parsed)
        m_vaultLock.KeepOpened(std::move(*data), AppProperty::Email.GetOr(wxString()), IterationCount(),
                               AppProperty::DataLocation.GetOr(wxString()) == "korvatin");
    data.reset();
    // What was left out is said once, and stays in the status bar.
    if (!warnings.empty())
    {
        wxString text;
        for (const wxString& warning : warnings)
            text << (text.empty() ? "" : "\n") << warning;
        // The status bar has room for one line: warnings A and B make the text "A\nB", of which it
        // shows A and the message box both.
        SetStatusText(text.BeforeFirst('\n'), 0);
        Prompts().MessageBox(text, _("Some Data Could Not Be Opened"), wxOK | wxICON_WARNING);
    }
}

void Frame::EventExportDone(wxEVENT& event)
{
    App* app = RunningApp();
    wxString action = event.GetString("action");
    if (action == wxString("exportsuccess"))
    {
        if (app != nullptr)
            app->CloseProgressWindow();
        // Both writers read the file back and compare it before they report success.
        Prompts().MessageBox(_("Your data was successfully exported.") + "\n" + ExportSummaryText(m_vault),
                             _("Your Data Has Been Exported"), wxOK | wxICON_INFORMATION);
        if (app != nullptr)
            app->CloseExportWindow();
        return;
    }
    if (action == wxString("exportcsv"))
    {
        const CheckedWrite write =
            WriteVerifiedExport(event.GetString("filepath"), m_vault, wxString(), 0, false);
        if (write.m_written)
        {
            event.SetString("action", "exportsuccess");
            Events(event);
            return;
        }
        if (app != nullptr)
            app->CloseProgressWindow();
        const ExportFailure failure = ExportFailureMessage(event.GetString("filepath"), write);
        Prompts().MessageBox(failure.m_text, failure.m_caption, wxOK | wxICON_ERROR);
        return;
    }
    if (app != nullptr)
        app->CloseExportWindow();
}

void Frame::EventDeleteAck(wxEVENT& event)
{
    App* app = RunningApp();
    const long rc = event.GetLong("rc");
    const bool unreadable = rc != 0 && IsUnreadableReply(event);
    ChangeReply reply = ReadChangeReply(event, "deleteack", "data");
    if (reply.m_verdict == ChangeVerdict::Unknown)
    {
        // The service may have deleted them: it is asked, with the progress window still up.
        m_deleteFailure = reply.m_detail;
        wxEVENT check;
        if (FillVaultCheckRequest(check))
        {
            HandOutRequest(check, "deletecheckack");
            PostRequest(check, "brimelgetdata");
            return;
        }
    }
    if (app != nullptr)
        app->CloseProgressWindow();
    switch (reply.m_verdict)
    {
    case ChangeVerdict::Confirmed:
        ShowDeleted(reply.m_row["aid"]);
        return;
    case ChangeVerdict::Refused:
        Prompts().MessageBox(RefusalText(reply.m_code), _("Not Deleted"), wxOK | wxICON_ERROR);
        return;
    case ChangeVerdict::Unknown:
        break;
    }
    // Nothing to ask with (the vault did not come from the service): the failure as it came.
    if (unreadable)
        Prompts().MessageBox(UnreadableReplyText(), _("Unknown Error"), wxOK | wxICON_ERROR);
    else if (rc != 0)
        Prompts().MessageBox(
            _("We could not connect to the Internet.\nPlease check your Internet settings and try "
              "again.\nError: ") +
                wxString::Format("%ld", rc),
            _("Internet Connectivity Failure"), wxOK | wxICON_ERROR);
    else
        Prompts().MessageBox(UnconfirmedDeleteText(CheckVerdict::CannotTell, m_deleteFailure),
                             _("Delete Not Confirmed"), wxOK | wxICON_ERROR);
}

void Frame::ShowDeleted(const wxString& ids)
{
    DeleteAllItems();
    RemoveDeletedAccounts(m_vault, ids);
    RecordsChanged();
}

void Frame::EventDeleteCheck(wxEVENT& event)
{
    App* app = RunningApp();
    if (app != nullptr)
        app->CloseProgressWindow();
    const CheckVerdict verdict = CheckDelete(event, m_deleteIds);
    if (verdict == CheckVerdict::Done)
    {
        ShowDeleted(m_deleteIds);
        return;
    }
    Prompts().MessageBox(UnconfirmedDeleteText(verdict, m_deleteFailure), _("Delete Not Confirmed"),
                         wxOK | wxICON_ERROR);
}
