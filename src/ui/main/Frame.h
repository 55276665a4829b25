#pragma once

#include "messaging/Event.h"
#include "messaging/Receivers.h"
#include "session/VaultLock.h"
#include "ui/main/Colours.h"
#include "ui/main/FBframe.h"
#include "vault/ListModel.h"
#include "vault/Search.h"
#include "vault/Vault.h"

#include <map>
#include <vector>

// The main window: the three lists over the loaded vault, sorting, pane toggling and command
// enabling. Search, clipboard, reveal and the entry commands override the remaining FBframe handlers.
class Frame : public FBframe
{
  public:
    Frame();
    ~Frame() override;

    // The Open command: asks the application object for the open window.
    void OnMenuOpen(wxCommandEvent& event) override;

    // The single receiver of replies and task-window reports addressed to the main window (event id
    // ReceiverFrame): "opendone", "editdone", "exportdone", "deleteack".
    void Events(wxEVENT& event);

    // Enables the data commands when `enabled`, the editing commands when both are true. The first
    // call removes the Refresh and Run Installer/Importer commands for good.
    void EnableCommands(bool enabled, bool editable);

    bool DataCommandsEnabled() const { return m_enabled; }
    bool EditingCommandsEnabled() const { return m_enabled && m_editable; }

    // Fills the group list from a freshly parsed vault, keeps it and shows all its entries. A vault
    // handed over with std::move is kept without a copy. The lock screen, if shown, gives way.
    void ShowVault(Vault vault);

    // Locks the vault: at once, or when the request in flight has been answered and the open dialogs
    // have closed (they are ended now). Nothing happens without an unlocked vault that was opened.
    void RequestLock();
    // Locks now if a lock was requested and nothing holds it back any more.
    void LockIfPending();
    bool Locked() const { return m_vaultLock.Locked(); }

    // The vault on show (empty while locked).
    const Vault& ShownVault() const { return m_vault; }

    // The status bar's first field: the open's address and what is said about where its data came
    // from (an offline copy), kept for the unlock.
    void ShowOpenedAs(const wxString& email, const wxString& notice);

  protected:
    // The lists.
    void SetupGroupList();
    void SetupSiteList();
    void SetupDetailList();
    void AddGroup(long count, const wxString& name, const wxString& image, const wxColour& colour);
    void ShowSitesForGroups(const std::vector<wxString>& names);
    // Appends the site row of an account of m_vault (nothing for a group placeholder); the rows
    // appear with the next RestripeList. After m_vault changes, the site list must be refilled
    // before the next event is handled.
    void AddSite(const Account& account);
    void AddDetails(const Account& account);
    void ClearGroups();
    // Fills the group list with the groups of `vault` and their counts, in the list's sort order.
    void FillGroups(const Vault& vault);
    void DeleteAllItems();
    void ClearDetails();
    void RestripeList(wxListCtrl* list, bool sortFirst);
    // The notes pane for a single selected entry: a protected note stays hidden behind the reprompt
    // bar unless passwords are revealed.
    virtual void ShowNotes(const Account& account);

    // Sorting: comparisons by the heading of `column` and that column's current direction.
    int SortListGroup(const GroupRowData& a, const GroupRowData& b, int column) const;
    int SortListSite(const SiteRowData& a, const SiteRowData& b, int column) const;
    int SortListDetail(const DetailRowData& a, const DetailRowData& b, int column) const;

    // Hides or shows a pane of a splitter and sets its check tool.
    void TogglePane(wxSplitterWindow* splitter, wxWindow* window, int tool);

    // Ends the process at once with exit status 0.
    [[noreturn]] virtual void EndProcess();

    // The task windows, opened through the application object. Each gets the request whose callback
    // names this window; the editor also gets its own copy of the entry.
    virtual void RequestOpenWindow(wxEVENT& request);
    virtual void RequestExportWindow(wxEVENT& request);
    virtual void RequestEditWindow(wxEVENT& request, const Account& account);
    virtual void RequestProgressWindow();
    // Hands a service request to the application's request pool.
    virtual void PostRequest(wxEVENT& request, const wxString& command);

    // Search and its history.
    void OnSearchUpdated(wxCommandEvent& event) override;
    void OnSearchEnter(wxCommandEvent& event) override;
    void OnSearchButtonCancel(wxCommandEvent& event) override;
    void OnSearchHistorySelected(wxCommandEvent& event) override;
    void DBRewriteSearchHistory();
    void LoadSearchHistory();
    // The history entries, top first.
    std::vector<wxString> SearchHistory() const;

    // Copying and reveal.
    void CopyField(KnownAttribute field);
    void CopyAndNotify(const wxString& text, bool password);
    void OnMenuCopyUsername(wxCommandEvent& event) override;
    void OnMenuCopyPassword(wxCommandEvent& event) override;
    void OnMenuCopyURL(wxCommandEvent& event) override;
    void OnMenuCopyNotes(wxCommandEvent& event) override;
    void OnMenuCopySiteName(wxCommandEvent& event) override;
    void OnMenuCopyGroupName(wxCommandEvent& event) override;
    void OnMenuRevealPasswords(wxCommandEvent& event) override;
    void OnToolShowPasswords(wxCommandEvent& event) override;
    void OnButtonReveal(wxCommandEvent& event) override;
    void OnStaticTextLeftDownReprompt(wxMouseEvent& event) override;
    void OnListLeftDClickSite(wxMouseEvent& event) override;
    // Clears the clipboard when it still holds the text copied last (at the program's end).
    void ClearOwnClipboard();

    // Entry commands.
    void OnMenuExport(wxCommandEvent& event) override;
    void OnMenuAddSite(wxCommandEvent& event) override;
    void OnMenuAddSecureNote(wxCommandEvent& event) override;
    void OnMenuEdit(wxCommandEvent& event) override;
    void OnMenuDelete(wxCommandEvent& event) override;
    void OnMenuHelp(wxCommandEvent& event) override;
    void OnMenuAbout(wxCommandEvent& event) override;
    void AddEntry(const wxString& sn);
    // Opens `account` (of m_vault) in the editor, after the master password where the entry asks for it.
    void EditAccount(const Account& account);
    // The accounts of the selected site rows, in row order.
    std::vector<const Account*> SelectedAccounts() const;

    void OnClose(wxCloseEvent& event) override;
    void OnMenuExit(wxCommandEvent& event) override;
    void OnMenuLockVault(wxCommandEvent& event) override;
    void OnMenuPreferences(wxCommandEvent& event) override;
    void OnMenuSecurityReport(wxCommandEvent& event) override;
    // Opens the entry whose id is `id` in the editor (from the security report).
    void EditEntryWithId(const wxString& id);
    void OnMenuRefresh(wxCommandEvent& event) override;
    void OnMenuInstaller(wxCommandEvent& event) override;
    void OnMenuToggleToolbar(wxCommandEvent& event) override;
    void OnMenuToggleGroupsPane(wxCommandEvent& event) override;
    void OnMenuToggleNotesPane(wxCommandEvent& event) override;
    void OnMenuToggleDetailsPane(wxCommandEvent& event) override;
    void OnListLeaveWindowGroup(wxMouseEvent& event) override;
    void OnListColClickGroup(wxListEvent& event) override;
    void OnListItemSelectedGroup(wxListEvent& event) override;
    void OnListMotionGroup(wxMouseEvent& event) override;
    void OnListLeaveWindowSite(wxMouseEvent& event) override;
    void OnListColClickSite(wxListEvent& event) override;
    void OnListItemSelectedSite(wxListEvent& event) override;
    void OnListMotionSite(wxMouseEvent& event) override;
    void OnListLeaveWindowDetail(wxMouseEvent& event) override;
    void OnListColClickDetail(wxListEvent& event) override;
    void OnListMotionDetail(wxMouseEvent& event) override;

    // Rebuilds what the site list keeps per account of m_vault (parsed dates, name order). Needed
    // after an account of m_vault was changed in place; added or removed accounts are noticed.
    void VaultChanged();
    // After accounts of m_vault were added, replaced or removed: rebuilds the site cache, the group
    // list (a new group shows at once, every count follows) and refills the site list through the search.
    void RecordsChanged();

    // The loaded vault; the site rows point into its accounts.
    Vault m_vault;
    // Set while the program itself selects a group row, so that the selection handler ignores it.
    bool m_suppressGroupSelection = false;

    // Image name -> index in each list's image list.
    std::map<wxString, int> m_imagesGroups;
    std::map<wxString, int> m_imagesSites;
    std::map<wxString, int> m_imagesDetails;
    // Per list, a direction for each column of its table (session/ListColumns.h).
    SortState m_sortGroups;
    SortState m_sortSites;
    SortState m_sortDetails;

  private:
    // New encryptions follow the CBC mode of the vault shown last.
    void InstallCbcModeSource();
    void ForgetCbcModeSource();
    void ShowingVault();

    void EventOpenDone(wxEVENT& event);

    // The lock: wipes the vault and everything decrypted from it and shows the lock screen.
    void LockNow();
    void ShowLockScreen(bool discarded);
    void HideLockScreen();
    // Unlocking: derives the key from `password` off the window's thread, then FinishUnlock.
    void UnlockWith(const wxString& password);
    void FinishUnlock(const wxString& keyText, const wxString& passwordHash = wxString());
    // Empties the three lists, the notes and the revealed state, and wipes the vault.
    void WipeShownVault();
    void EventExportDone(wxEVENT& event);
    void EventDeleteAck(wxEVENT& event);
    // The vault read again after a delete whose reply was lost.
    void EventDeleteCheck(wxEVENT& event);
    // Takes the entries the service has deleted (comma-separated ids) off the lists.
    void ShowDeleted(const wxString& ids);
    void HandOutRequest(wxEVENT& request, const wxString& callback);

    // The column under x (pixels from the left of the visible list) in the site list (-1: none).
    int SiteColumnAt(int x) const;
    // The site list's column widths now, and fitting them to the list's width.
    std::vector<int> SiteColumnWidths() const;
    void FitSiteColumns();
    // Per site column: whether the user sized it (then its width is left alone).
    std::vector<bool> m_siteColumnsSized;

    LiveReceiver m_receiver{this};
    // The opened vault's data for unlocking, and whether a requested lock waits.
    VaultLock m_vaultLock;
    bool m_lockPending = false;
    // The ids of the delete sent last, and what went wrong with its reply.
    wxString m_deleteIds;
    wxString m_deleteFailure;
    wxString m_openNotice;
    // The search history as typed, top first, in the order of the history menu's entries.
    std::vector<wxString> m_searchTexts;
    bool m_copyingNotes = false;

    static int wxCALLBACK SortGroupItems(wxIntPtr a, wxIntPtr b, wxIntPtr context);
    static int wxCALLBACK SortDetailItems(wxIntPtr a, wxIntPtr b, wxIntPtr context);

    struct Hover
    {
        long m_row = -1;
        wxColour m_saved; // the row's background before the highlight
    };
    void HoverAt(wxListCtrl* list, Colours::ListKind kind, Hover& hover, const wxPoint& position);
    void EndHover(wxListCtrl* list, Hover& hover);
    void SortGroupOrDetailList(wxListCtrl* list, int column);
    void SetHeaderArrows(wxListCtrl* list, const std::map<wxString, int>& images, const SortState& state,
                         int column);
    // The image index of `name` in a list's map; -1 (and a failed check naming `what`) when missing.
    int ImageIndex(const std::map<wxString, int>& images, const wxString& name, const wxString& what) const;

    void EnsureSiteCache();

    // Per account of m_vault: its site row and its rank by name, so that refills neither parse nor
    // compare texts.
    struct CachedSite
    {
        SiteRowData m_row;
        bool m_placeholder = false;
        bool m_blankName = false;
    };
    std::vector<CachedSite> m_siteRows;
    std::vector<std::size_t> m_nameRanks;
    // The folded texts the search box scans; cleared with every change of m_vault and made again at
    // the next search.
    SearchIndex m_searchIndex;
    const Account* m_cachedAccounts = nullptr;

    bool m_enabled = false;
    bool m_editable = false;
    Hover m_hoverGroups;
    Hover m_hoverDetails;

    // A splitter's windows and sash at the moment TogglePane hid one of its panes.
    std::map<wxSplitterWindow*, wxWindow*> m_paneWindowOne;
    std::map<wxSplitterWindow*, wxWindow*> m_paneWindowTwo;
    std::map<wxSplitterWindow*, int> m_paneSash;
    // For a splitter whose whole parent panel was taken out of the enclosing splitter: that splitter's
    // first window and sash at that moment.
    std::map<wxSplitterWindow*, wxWindow*> m_parentWindowOne;
    std::map<wxSplitterWindow*, int> m_parentSash;
};
