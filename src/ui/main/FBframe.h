/*
 * Declares the command ids and the base class of the main window. An id ties together a menu item
 * or tool, its icon and its row in the event table of FBframe.cpp. An event ends in a protected
 * virtual handler; the tool handlers mostly call the menu handler, so a derived class can override
 * one method for both. The constructor has filled the control pointers by the time a derived
 * constructor runs.
 */
#pragma once

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

// Only pointers are held here, so the names suffice; a file that calls their methods includes
// LockPanel.h or SiteList.h itself.
class LockPanel;
class SiteList;

// Command ids of the main window; the edit, delete, help and about commands use the stock ids.
enum CommandId
{
    IdMenuOpen = 1000,
    IdMenuRefresh = 1001,
    IdMenuExport = 1002,
    IdMenuInstaller = 1003,
    IdMenuExit = 1004,
    IdMenuAddSite = 1005,
    IdMenuAddSecureNote = 1006,
    // The six menu copy ids, 1007 to 1012, must stay consecutive: Frame::EnableCommands loops from
    // IdMenuCopyUsername to IdMenuCopyGroupName, and a foreign id in between would be switched
    // along with them.
    IdMenuCopyUsername = 1007,
    IdMenuCopyPassword = 1008,
    IdMenuCopyUrl = 1009,
    IdMenuCopyNotes = 1010,
    IdMenuCopySiteName = 1011,
    IdMenuCopyGroupName = 1012,
    IdMenuRevealPasswords = 1013,
    IdMenuToggleToolbar = 1014,
    IdMenuToggleGroupsPane = 1015,
    IdMenuToggleNotesPane = 1016,
    IdMenuToggleDetailsPane = 1017,
    IdToolOpen = 1018,
    IdToolRefresh = 1019,
    IdToolShowPasswords = 1020,
    IdToolToggleGroupsPane = 1021,
    IdToolToggleNotesPane = 1022,
    IdToolToggleDetailsPane = 1023,
    // The tool copy ids, 1024 to 1029, are looped over in the same way and must stay together too.
    IdToolCopyUsername = 1024,
    IdToolCopyPassword = 1025,
    IdToolCopyUrl = 1026,
    IdToolCopyNotes = 1027,
    IdToolCopySiteName = 1028,
    IdToolCopyGroupName = 1029,
    // These last three lie outside both copy ranges, so EnableCommands switches each of them by
    // name.
    IdMenuLockVault = 1030,
    IdToolLockVault = 1031,
    IdMenuSecurityReport = 1032,
};

// The main window's layout: controls, menus, tool bar with the search control, status bar, the three
// splitters, and the lock screen that stands in their place while the vault is locked. Every control event
// goes to a virtual handler whose default lets the event pass on; Frame overrides them.
class FBframe : public wxFrame
{
  public:
    // Handlers are bound in here already, but until a derived constructor starts, a virtual call
    // still lands in the defaults of this class.
    FBframe(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxSize(985, 600), long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL,
            const wxString& name = "frame");
    // The controls are child windows, which wxWidgets destroys with the frame, so nothing is
    // deleted by hand.
    ~FBframe() override = default;

  protected:
    wxMenuBar* m_menubar;
    wxMenu* m_menufile;
    wxMenu* m_menuedit;
    wxMenu* m_menuview;
    wxMenu* m_menuhelp;
    // Null after Frame::EnableCommands has removed the item; test before use. The same holds for
    // m_menuiteminstaller.
    wxMenuItem* m_menuitemrefresh;
    wxMenuItem* m_menuiteminstaller;
    // Its check tools also hold state: Frame asks IdToolShowPasswords whether secrets may be
    // shown.
    wxToolBar* m_toolbar;
    wxSearchCtrl* m_searchctrl;
    wxMenu* m_searchhistory; // the search control's drop-down menu, owned by the control
    wxStatusBar* m_statusbar;
    wxSplitterWindow* m_splittermain;
    wxPanel* m_panelgroups;
    wxListCtrl* m_listgroups;
    wxPanel* m_panelright;
    wxSplitterWindow* m_splittersites;
    wxPanel* m_panelsites;
    SiteList* m_listsites;
    wxPanel* m_panellower;
    // Unsplit while the notes or the details are hidden; Frame::TogglePane remembers both panes
    // and the sash for it.
    wxSplitterWindow* m_splitterlower;
    wxPanel* m_panelnotes;
    wxTextCtrl* m_textnotesheader;
    // Shown in place of a protected note, while m_textnotes stays empty.
    wxPanel* m_panelreprompt;
    wxStaticText* m_staticreprompt;
    wxButton* m_buttonreveal;
    wxTextCtrl* m_textnotes;
    wxPanel* m_paneldetails;
    wxListCtrl* m_listdetails;
    LockPanel* m_panellock; // hidden unless locked

    // Handlers; each default skips the event.
    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    // Skip tells wxWidgets to look for further handlers; an override that leaves it out ends the
    // search there. For the close event the default that follows destroys the frame.
    virtual void OnMenuOpen(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuRefresh(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuExport(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuInstaller(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuExit(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuLockVault(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuPreferences(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuSecurityReport(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuAddSite(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuAddSecureNote(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuEdit(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuDelete(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuCopyUsername(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuCopyPassword(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuCopyURL(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuCopyNotes(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuCopySiteName(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuCopyGroupName(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuRevealPasswords(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuToggleToolbar(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuToggleGroupsPane(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuToggleNotesPane(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuToggleDetailsPane(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuHelp(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMenuAbout(wxCommandEvent& event) { event.Skip(); }
    // The tools run the menu command of the same meaning.
    virtual void OnToolOpen(wxCommandEvent& event) { OnMenuOpen(event); }
    // The event is passed on unchanged, so OnMenuRefresh may receive the tool's id, 1019, instead
    // of 1001; the menu handlers must not rely on GetId().
    virtual void OnToolRefresh(wxCommandEvent& event) { OnMenuRefresh(event); }
    virtual void OnToolLockVault(wxCommandEvent& event) { OnMenuLockVault(event); }
    // Not forwarded: the click has already flipped this check tool, while the menu command arrives
    // with the tool's state unchanged, so the two need different handling.
    virtual void OnToolShowPasswords(wxCommandEvent& event) { event.Skip(); }
    // This tool has flipped as well, but Frame::TogglePane sets the pressed state itself
    // afterwards, so forwarding is enough.
    virtual void OnToolToggleGroupsPane(wxCommandEvent& event) { OnMenuToggleGroupsPane(event); }
    virtual void OnToolToggleNotesPane(wxCommandEvent& event) { OnMenuToggleNotesPane(event); }
    virtual void OnToolToggleDetailsPane(wxCommandEvent& event) { OnMenuToggleDetailsPane(event); }
    virtual void OnToolCopyUsername(wxCommandEvent& event) { OnMenuCopyUsername(event); }
    virtual void OnToolCopyPassword(wxCommandEvent& event) { OnMenuCopyPassword(event); }
    virtual void OnToolCopyURL(wxCommandEvent& event) { OnMenuCopyURL(event); }
    virtual void OnToolCopyNotes(wxCommandEvent& event) { OnMenuCopyNotes(event); }
    virtual void OnToolCopySiteName(wxCommandEvent& event) { OnMenuCopySiteName(event); }
    virtual void OnToolCopyGroupName(wxCommandEvent& event) { OnMenuCopyGroupName(event); }
    virtual void OnListLeaveWindowGroup(wxMouseEvent& event) { event.Skip(); }
    virtual void OnListColClickGroup(wxListEvent& event) { event.Skip(); }
    virtual void OnListItemSelectedGroup(wxListEvent& event) { event.Skip(); }
    virtual void OnListMotionGroup(wxMouseEvent& event) { event.Skip(); }
    virtual void OnListLeaveWindowSite(wxMouseEvent& event) { event.Skip(); }
    // Carries a mouse position, not a row.
    virtual void OnListLeftDClickSite(wxMouseEvent& event) { event.Skip(); }
    virtual void OnListColClickSite(wxListEvent& event) { event.Skip(); }
    virtual void OnListItemSelectedSite(wxListEvent& event) { event.Skip(); }
    virtual void OnListMotionSite(wxMouseEvent& event) { event.Skip(); }
    virtual void OnStaticTextLeftDownReprompt(wxMouseEvent& event) { event.Skip(); }
    virtual void OnButtonReveal(wxCommandEvent& event) { event.Skip(); }
    virtual void OnListLeaveWindowDetail(wxMouseEvent& event) { event.Skip(); }
    virtual void OnListColClickDetail(wxListEvent& event) { event.Skip(); }
    virtual void OnListMotionDetail(wxMouseEvent& event) { event.Skip(); }
    // The search control: text changed, Enter, the cancel button, an entry of the history menu.
    virtual void OnSearchUpdated(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSearchEnter(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSearchButtonCancel(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSearchHistorySelected(wxCommandEvent& event) { event.Skip(); }

  private:
    // The constructor calls these once, in this order, with the status bar made between the tool
    // bar and the panes.
    void BuildMenus();
    void BuildToolBar();
    void BuildPanes();
    void ConnectEvents();

    // Each splitter sets its sash once, on the first idle event, when the window has its final size.
    void OnIdleSplitter(wxIdleEvent& event);
};
