/*
 * Builds the main window's fixed skeleton and wires its events. The constructor makes the menus,
 * the tool bar and the status bar, then the nested panes, and binds events last, because the
 * bindings are made on controls that must already exist. Menu items and tools meet in one table
 * that maps a command id to a virtual handler, so a derived class changes behaviour by overriding
 * and needs no bindings of its own for them. Splitter positions are given when the panes are split
 * and once more on the first idle event.
 */
#include "ui/main/FBframe.h"

#include "ui/ControlNames.h"
#include "ui/FormLayout.h"
#include "ui/main/Art.h"
#include "ui/main/LockPanel.h"
#include "ui/main/SiteList.h"

#include <wx/intl.h>
#include <wx/settings.h>

namespace
{
// Where the three splitters put their sashes at the start (negative: from the bottom).
constexpr int MainSash = 220;
// In a splitter 600 pixels high, -250 puts the sash at about 350 and leaves the lower pane 250
// pixels.
constexpr int SitesSash = -250;
// Counted from the left edge, so this is about the width of the notes pane.
constexpr int LowerSash = 326;

// A plain menu item with its icon.
void AddItem(wxMenu* menu, int id, const wxString& label, const wxString& help)
{
    auto* item = new wxMenuItem(menu, id, label, help, wxITEM_NORMAL);
    // The bitmap has to be set before Append: setting it on an item already in a menu is not
    // guaranteed to work. After Append the menu owns the item.
    item->SetBitmap(Art::CommandIcon(id));
    menu->Append(item);
}
} // namespace

FBframe::FBframe(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                 const wxSize& size, long style, const wxString& name)
    : wxFrame(parent, id, title, pos, size, style, name)
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetBackgroundColour(wxColour(255, 255, 255));

    BuildMenus();
    BuildToolBar();
    m_statusbar = CreateStatusBar(1, wxSTB_SIZEGRIP, wxID_ANY, "status_line");
    BuildPanes();
    Layout();
    Centre(wxBOTH);
    // Comes last because ConnectEvents calls Bind on the lists, the reprompt controls and the
    // search control, and those pointers are set only by BuildToolBar and BuildPanes.
    ConnectEvents();
}

// Builds the four menus. In a label such as "Refresh\tCTRL+r" wxWidgets reads the part after the
// tab as the shortcut and installs it; that part is added after the translation call, so a
// translation cannot change the key.
void FBframe::BuildMenus()
{
    m_menubar = new wxMenuBar(0);

    m_menufile = new wxMenu();
    AddItem(m_menufile, IdMenuOpen, _("Open Encrypted Data...") + "\tCTRL+o",
            _("Load encrypted data from your Korvatin account or from a locally encrypted file on your "
              "computer"));
    // Built by hand instead of through AddItem because the pointer is kept: Frame::EnableCommands
    // later destroys this item, and the installer item below, through their members. AddItem
    // returns nothing that could be kept.
    m_menuitemrefresh = new wxMenuItem(m_menufile, IdMenuRefresh, _("Refresh") + "\tCTRL+r",
                                       _("Reload encrypted data and redisplay"), wxITEM_NORMAL);
    m_menuitemrefresh->SetBitmap(Art::CommandIcon(IdMenuRefresh));
    m_menufile->Append(m_menuitemrefresh);
    m_menufile->AppendSeparator();
    AddItem(m_menufile, IdMenuExport, _("Export...") + "\tCTRL+e",
            _("Export plain text data to your hard drive"));
    m_menufile->AppendSeparator();
    m_menuiteminstaller =
        new wxMenuItem(m_menufile, IdMenuInstaller, _("Run Installer/Importer") + "\tCTRL+i",
                       _("Run the Korvatin Installer/Importer"), wxITEM_NORMAL);
    m_menuiteminstaller->SetBitmap(Art::CommandIcon(IdMenuInstaller));
    m_menufile->Append(m_menuiteminstaller);
    AddItem(
        m_menufile, IdMenuLockVault, _("Lock Vault") + "\tCTRL+l",
        _("Lock the vault: nothing decrypted stays in memory until you unlock it with your master password"));
    AddItem(m_menufile, IdMenuExit, _("Exit") + "\tCTRL+x", _("Exit the application"));
    m_menubar->Append(m_menufile, _("File"));

    m_menuedit = new wxMenu();
    AddItem(m_menuedit, IdMenuAddSite, _("Add Site") + "\tCTRL+a", wxEmptyString);
    AddItem(m_menuedit, IdMenuAddSecureNote, _("Add Secure Note") + "\tALT+a", wxEmptyString);
    m_menuedit->AppendSeparator();
    AddItem(m_menuedit, wxID_EDIT, _("Edit") + "\tALT+e", wxEmptyString);
    AddItem(m_menuedit, wxID_DELETE, _("Delete") + "\tCTRL+d", wxEmptyString);
    m_menuedit->AppendSeparator();
    AddItem(m_menuedit, IdMenuCopyUsername, _("Copy Username") + "\tCTRL+b",
            _("Copy the username name to the clipboard"));
    AddItem(m_menuedit, IdMenuCopyPassword, _("Copy Password") + "\tCTRL+c",
            _("Copy the password to the clipboard"));
    AddItem(m_menuedit, IdMenuCopyUrl, _("Copy URL") + "\tCTRL+u", _("Copy the URL to the clipboard"));
    AddItem(m_menuedit, IdMenuCopyNotes, _("Copy Notes") + "\tCTRL+n", _("Copy the notes to the clipboard"));
    AddItem(m_menuedit, IdMenuCopySiteName, _("Copy Site Name") + "\tCTRL+s",
            _("Copy the name to the clipboard"));
    AddItem(m_menuedit, IdMenuCopyGroupName, _("Copy Group Name") + "\tCTRL+g",
            _("Copy the group name to the clipboard"));
    m_menuedit->AppendSeparator();
    AddItem(m_menuedit, wxID_PREFERENCES, _("Preferences..."), _("Change when the vault locks itself"));
    m_menubar->Append(m_menuedit, _("Edit"));

    m_menuview = new wxMenu();
    // A plain item without a check mark: whether passwords are revealed is held by the check tool
    // IdToolShowPasswords, which Frame reads with GetToolState.
    AddItem(m_menuview, IdMenuRevealPasswords, _("Reveal Passwords") + "\tCTRL+p",
            _("Reveal passwords and display them in plain text"));
    AddItem(m_menuview, IdMenuToggleToolbar, _("Toggle Toolbar") + "\tALT+t", _("Show/Hide the toolbar"));
    AddItem(m_menuview, IdMenuToggleGroupsPane, _("Toggle Groups Pane") + "\tALT+g",
            _("Show/Hide the groups pane"));
    AddItem(m_menuview, IdMenuToggleNotesPane, _("Toggle Notes Pane") + "\tALT+n",
            _("Show/Hide the notes pane"));
    AddItem(m_menuview, IdMenuToggleDetailsPane, _("Toggle Details Pane") + "\tALT+d",
            _("Show/Hide the details pane"));
    m_menuview->AppendSeparator();
    AddItem(m_menuview, IdMenuSecurityReport, _("Security Report..."),
            _("List the entries whose passwords are weak, reused, missing, sent over http or old"));
    m_menubar->Append(m_menuview, _("View"));

    m_menuhelp = new wxMenu();
    AddItem(m_menuhelp, wxID_HELP, _("Help"), _("View help documentation"));
    AddItem(m_menuhelp, wxID_ABOUT, _("About"), _("View application version information"));
    m_menubar->Append(m_menuhelp, _("Help"));

    SetMenuBar(m_menubar);
}

void FBframe::BuildToolBar()
{
    m_toolbar = CreateToolBar(wxTB_HORIZONTAL, wxID_ANY, "toolbar");
    m_toolbar->SetToolBitmapSize(wxSize(16, 16));
    const wxString openHelp =
        _("Load encrypted data from your Korvatin account or from a locally encrypted file on your computer");
    // The tools in their order; an entry without an id is a separator.
    struct Tool
    {
        // An entry written as {} is value-initialized, so its id is 0 and becomes a separator; the
        // values of CommandId start at 1000 and cannot collide with that.
        int id;
        int icon;
        // A wxITEM_CHECK tool stays pressed or raised and flips on a click before its handler
        // runs. Frame uses these states: one says whether passwords are revealed, the others
        // follow the visible panes.
        wxItemKind kind;
        wxString label;
        wxString shortHelp;
        wxString longHelp;
    };
    // The order here is the order on the bar. Adding a tool also takes an id in CommandId and an
    // entry in ConnectEvents, or its click reaches no handler.
    const Tool tools[] = {
        {IdToolOpen, IdMenuOpen, wxITEM_NORMAL, _("Open"), openHelp, openHelp},
        {IdToolRefresh, IdMenuRefresh, wxITEM_NORMAL, _("Refresh"), _("Reload encrypted data and redisplay"),
         _("Reload encrypted data and redisplay")},
        {IdToolLockVault, IdMenuLockVault, wxITEM_NORMAL, _("Lock Vault"), _("Lock the vault"),
         _("Lock the vault: nothing decrypted stays in memory until you unlock it with your master "
           "password")},
        {},
        {IdToolShowPasswords, IdMenuRevealPasswords, wxITEM_CHECK, _("Reveal Passwords"),
         _("Reveal passwords and display them in plain text"),
         _("Reveal passwords and display them in plain text")},
        {IdToolToggleGroupsPane, IdMenuToggleGroupsPane, wxITEM_CHECK, _("Groups Pane"),
         _("Show/Hide the groups pane"), _("Show/Hide the groups pane")},
        {IdToolToggleNotesPane, IdMenuToggleNotesPane, wxITEM_CHECK, _("Notes Pane"),
         _("Show/Hide the notes pane"), _("Show/Hide the notes pane")},
        {IdToolToggleDetailsPane, IdMenuToggleDetailsPane, wxITEM_CHECK, _("Details Pane"),
         _("Show/Hide the details pane"), _("Show/Hide the details pane")},
        {},
        {IdToolCopyUsername, IdMenuCopyUsername, wxITEM_NORMAL, _("Copy Username"),
         _("Copy the username to the clipboard"), _("Copy the username to the clipboard")},
        {IdToolCopyPassword, IdMenuCopyPassword, wxITEM_NORMAL, _("Copy Password"),
         _("Copy the password to the clipboard"), _("Copy the password to the clipboard")},
        {IdToolCopyUrl, IdMenuCopyUrl, wxITEM_NORMAL, _("Copy URL"), _("Copy the URL to the clipboard"),
         _("Copy the URL name to the clipboard")},
        {IdToolCopyNotes, IdMenuCopyNotes, wxITEM_NORMAL, _("Copy Notes"),
         _("Copy the notes to the clipboard"), _("Copy the notes to the clipboard")},
        {IdToolCopySiteName, IdMenuCopySiteName, wxITEM_NORMAL, _("Copy Site Name"),
         _("Copy the name to the clipboard"), _("Copy the name to the clipboard")},
        {IdToolCopyGroupName, IdMenuCopyGroupName, wxITEM_NORMAL, _("Copy Group Name"),
         _("Copy the group name to the clipboard"), _("Copy the group name to the clipboard")},
        {},
    };
    for (const Tool& tool : tools)
    {
        if (tool.id == 0)
            m_toolbar->AddSeparator();
        else
            m_toolbar->AddTool(tool.id, tool.label, Art::CommandIcon(tool.icon), wxNullBitmap, tool.kind,
                               tool.shortHelp, tool.longHelp);
    }

    // The tool bar must be the parent, as AddControl expects. wxTE_PROCESS_ENTER makes the control
    // report the Enter key as wxEVT_TEXT_ENTER, on which OnSearchEnter depends.
    m_searchctrl = new wxSearchCtrl(m_toolbar, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(500, -1),
                                    wxTE_PROCESS_ENTER | wxBORDER_SUNKEN, wxDefaultValidator, "searchCtrl");
    m_searchctrl->ShowSearchButton(true);
    m_searchctrl->ShowCancelButton(true);
    m_searchhistory = new wxMenu();
    // With a menu set, the search button opens it as a drop-down; its entries come back as
    // wxEVT_MENU events on this control.
    m_searchctrl->SetMenu(m_searchhistory);
    m_toolbar->AddControl(m_searchctrl);
    // Realize has to follow the last addition, since it lays out the tools added so far.
    m_toolbar->Realize();
}

// Builds three nested splitters. The main one has the groups on the left and m_panelright on the
// right; in that panel m_splittersites puts the site list above m_panellower; in that one
// m_splitterlower puts the notes left of the details. Windows are created from the outside in,
// because a child needs its parent, while the splits are made from the inside out, once both panes
// are filled.
void FBframe::BuildPanes()
{
    const wxColour buttonFace = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);

    m_splittermain = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxSP_3D | wxSP_LIVE_UPDATE, "splitter");
    // Above zero, so dragging the sash cannot shrink a pane to nothing and thereby remove it.
    m_splittermain->SetMinimumPaneSize(150);

    m_panelgroups =
        new wxPanel(m_splittermain, wxID_ANY, wxDefaultPosition, wxSize(230, -1), wxTAB_TRAVERSAL, "panel");
    // The initial width must not become a minimum, or the 220-pixel divider could not be set.
    m_panelgroups->SetMinSize(wxDefaultSize);
    m_listgroups = new wxListCtrl(m_panelgroups, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT,
                                  wxDefaultValidator, "listCtrl");
    FormLayout::FillWindow(m_panelgroups, m_listgroups);
    m_panelgroups->Layout();

    m_panelright =
        new wxPanel(m_splittermain, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    m_splittersites =
        new wxSplitterWindow(m_panelright, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D, "splitter");
    m_splittersites->SetMinimumPaneSize(150);
    m_splittersites->SetMinSize(wxSize(-1, 150));

    m_panelsites =
        new wxPanel(m_splittersites, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    // Not a plain wxListCtrl: Frame hands this list whole rows with AppendRow and leaves the
    // sorting and the hover highlight to it.
    m_listsites =
        new SiteList(m_panelsites, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT, "listCtrl");
    FormLayout::FillWindow(m_panelsites, m_listsites);
    m_panelsites->Layout();

    m_panellower =
        new wxPanel(m_splittersites, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    m_panellower->SetBackgroundColour(buttonFace);
    m_splitterlower =
        new wxSplitterWindow(m_panellower, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D, "splitter");

    m_panelnotes =
        new wxPanel(m_splitterlower, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    // Header, reprompt bar and text are stacked. Only the text has proportion 1, so it takes the
    // height the other two leave, and the bar's share too when that is hidden, as a sizer gives a
    // hidden window no room.
    auto* notesSizer = new wxBoxSizer(wxVERTICAL);
    m_textnotesheader = new wxTextCtrl(m_panelnotes, wxID_ANY, _(" Notes"), wxDefaultPosition, wxDefaultSize,
                                       0, wxDefaultValidator, "text");
    m_textnotesheader->SetBackgroundColour(buttonFace);
    notesSizer->Add(m_textnotesheader, 0, wxEXPAND, 5);

    m_panelreprompt =
        new wxPanel(m_panelnotes, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    m_panelreprompt->SetBackgroundColour(wxColour(255, 255, 147));
    auto* repromptSizer = new wxBoxSizer(wxHORIZONTAL);
    m_staticreprompt =
        new wxStaticText(m_panelreprompt, wxID_ANY,
                         _("This item's note requires a password reprompt. Click on this message to "
                           "reveal the actual value."),
                         wxDefaultPosition, wxDefaultSize, 0, "staticText");
    // A negative width turns wrapping off, so the message stays on one line.
    m_staticreprompt->Wrap(-1);
    repromptSizer->Add(m_staticreprompt, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    m_buttonreveal = new wxButton(m_panelreprompt, wxID_ANY, _("Reveal"), wxDefaultPosition, wxSize(-1, 20),
                                  0, wxDefaultValidator, "button");
    repromptSizer->Add(m_buttonreveal, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    m_panelreprompt->SetSizer(repromptSizer);
    m_panelreprompt->Layout();
    notesSizer->Add(m_panelreprompt, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);

    // wxTE_READONLY stops typing but not SetValue, which is how Frame::ShowNotes fills the field.
    m_textnotes = new wxTextCtrl(m_panelnotes, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "text");
    m_textnotes->SetBackgroundColour(wxColour(240, 240, 240));
    notesSizer->Add(m_textnotes, 1, wxEXPAND, 5);
    m_panelnotes->SetSizer(notesSizer);
    m_panelnotes->Layout();

    m_paneldetails =
        new wxPanel(m_splitterlower, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    m_listdetails = new wxListCtrl(m_paneldetails, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxLC_REPORT | wxLC_HRULES, wxDefaultValidator, "listCtrl");
    FormLayout::FillWindow(m_paneldetails, m_listdetails);
    m_paneldetails->Layout();

    // At this point the windows are still tiny, so the sash may be clamped to another value;
    // OnIdleSplitter sets LowerSash again later if the splitter is still split.
    m_splitterlower->SplitVertically(m_panelnotes, m_paneldetails, LowerSash);
    FormLayout::FillWindow(m_panellower, m_splitterlower, wxHORIZONTAL);
    m_panellower->Layout();

    m_splittersites->SplitHorizontally(m_panelsites, m_panellower, SitesSash);
    // The lower pane keeps its 250 pixels when the window grows; the site list takes the rest.
    m_splittersites->SetSashGravity(1.0);
    FormLayout::FillWindow(m_panelright, m_splittersites);
    m_panelright->Layout();

    m_splittermain->SplitVertically(m_panelgroups, m_panelright, MainSash);
    // The sizer is kept because the lock panel joins it next. Both items may fill the frame; a
    // hidden one gets no room, so the splitter has the whole client area while the lock panel is
    // hidden.
    wxBoxSizer* frameSizer = FormLayout::FillWindow(this, m_splittermain, wxHORIZONTAL);
    m_panellock = new LockPanel(this);
    frameSizer->Add(m_panellock, 1, wxEXPAND);
    m_panellock->Hide();
    NameControls({{m_searchctrl, "search"},
                  {m_listgroups, "groups"},
                  {m_listsites, "sites"},
                  {m_listdetails, "details"},
                  {m_textnotes, "notes"},
                  {m_buttonreveal, "reveal"}});

    for (wxSplitterWindow* splitter : {m_splittermain, m_splittersites, m_splitterlower})
        splitter->Bind(wxEVT_IDLE, &FBframe::OnIdleSplitter, this);
}

// Binds everything once, with pointers to virtual members: calling through such a pointer reaches
// the override in Frame, so Frame need not bind these events again.
void FBframe::ConnectEvents()
{
    Bind(wxEVT_CLOSE_WINDOW, &FBframe::OnClose, this);

    struct Command
    {
        int id;
        void (FBframe::*handler)(wxCommandEvent&);
    };
    // Tools are listed beside menu items because wxEVT_TOOL is another name for wxEVT_MENU; the id
    // alone tells them apart. For example a click on the Open tool arrives with 1018, the menu
    // entry with 1000.
    const Command commands[] = {
        {IdMenuOpen, &FBframe::OnMenuOpen},
        {IdMenuRefresh, &FBframe::OnMenuRefresh},
        {IdMenuExport, &FBframe::OnMenuExport},
        {IdMenuInstaller, &FBframe::OnMenuInstaller},
        {IdMenuExit, &FBframe::OnMenuExit},
        {IdMenuLockVault, &FBframe::OnMenuLockVault},
        {wxID_PREFERENCES, &FBframe::OnMenuPreferences},
        {IdMenuSecurityReport, &FBframe::OnMenuSecurityReport},
        {IdMenuAddSite, &FBframe::OnMenuAddSite},
        {IdMenuAddSecureNote, &FBframe::OnMenuAddSecureNote},
        {wxID_EDIT, &FBframe::OnMenuEdit},
        {wxID_DELETE, &FBframe::OnMenuDelete},
        {IdMenuCopyUsername, &FBframe::OnMenuCopyUsername},
        {IdMenuCopyPassword, &FBframe::OnMenuCopyPassword},
        {IdMenuCopyUrl, &FBframe::OnMenuCopyURL},
        {IdMenuCopyNotes, &FBframe::OnMenuCopyNotes},
        {IdMenuCopySiteName, &FBframe::OnMenuCopySiteName},
        {IdMenuCopyGroupName, &FBframe::OnMenuCopyGroupName},
        {IdMenuRevealPasswords, &FBframe::OnMenuRevealPasswords},
        {IdMenuToggleToolbar, &FBframe::OnMenuToggleToolbar},
        {IdMenuToggleGroupsPane, &FBframe::OnMenuToggleGroupsPane},
        {IdMenuToggleNotesPane, &FBframe::OnMenuToggleNotesPane},
        {IdMenuToggleDetailsPane, &FBframe::OnMenuToggleDetailsPane},
        {wxID_HELP, &FBframe::OnMenuHelp},
        {wxID_ABOUT, &FBframe::OnMenuAbout},
        {IdToolOpen, &FBframe::OnToolOpen},
        {IdToolRefresh, &FBframe::OnToolRefresh},
        {IdToolLockVault, &FBframe::OnToolLockVault},
        {IdToolShowPasswords, &FBframe::OnToolShowPasswords},
        {IdToolToggleGroupsPane, &FBframe::OnToolToggleGroupsPane},
        {IdToolToggleNotesPane, &FBframe::OnToolToggleNotesPane},
        {IdToolToggleDetailsPane, &FBframe::OnToolToggleDetailsPane},
        {IdToolCopyUsername, &FBframe::OnToolCopyUsername},
        {IdToolCopyPassword, &FBframe::OnToolCopyPassword},
        {IdToolCopyUrl, &FBframe::OnToolCopyURL},
        {IdToolCopyNotes, &FBframe::OnToolCopyNotes},
        {IdToolCopySiteName, &FBframe::OnToolCopySiteName},
        {IdToolCopyGroupName, &FBframe::OnToolCopyGroupName},
    };
    for (const Command& command : commands)
        Bind(wxEVT_MENU, command.handler, this, command.id);

    // Mouse events do not travel up to the parent window, so leave, motion and double click must
    // be bound on the list itself; bound on the frame, they would not arrive.
    m_listgroups->Bind(wxEVT_LEAVE_WINDOW, &FBframe::OnListLeaveWindowGroup, this);
    m_listgroups->Bind(wxEVT_LIST_COL_CLICK, &FBframe::OnListColClickGroup, this);
    m_listgroups->Bind(wxEVT_LIST_ITEM_SELECTED, &FBframe::OnListItemSelectedGroup, this);
    m_listgroups->Bind(wxEVT_MOTION, &FBframe::OnListMotionGroup, this);
    m_listsites->Bind(wxEVT_LEAVE_WINDOW, &FBframe::OnListLeaveWindowSite, this);
    m_listsites->Bind(wxEVT_LEFT_DCLICK, &FBframe::OnListLeftDClickSite, this);
    m_listsites->Bind(wxEVT_LIST_COL_CLICK, &FBframe::OnListColClickSite, this);
    m_listsites->Bind(wxEVT_LIST_ITEM_SELECTED, &FBframe::OnListItemSelectedSite, this);
    m_listsites->Bind(wxEVT_MOTION, &FBframe::OnListMotionSite, this);
    m_staticreprompt->Bind(wxEVT_LEFT_DOWN, &FBframe::OnStaticTextLeftDownReprompt, this);
    m_buttonreveal->Bind(wxEVT_BUTTON, &FBframe::OnButtonReveal, this);
    m_listdetails->Bind(wxEVT_LEAVE_WINDOW, &FBframe::OnListLeaveWindowDetail, this);
    m_listdetails->Bind(wxEVT_LIST_COL_CLICK, &FBframe::OnListColClickDetail, this);
    m_listdetails->Bind(wxEVT_MOTION, &FBframe::OnListMotionDetail, this);

    // Sent on each change of the text, also when code calls SetValue, and not only while the user
    // types.
    m_searchctrl->Bind(wxEVT_TEXT, &FBframe::OnSearchUpdated, this);
    m_searchctrl->Bind(wxEVT_TEXT_ENTER, &FBframe::OnSearchEnter, this);
    m_searchctrl->Bind(wxEVT_SEARCHCTRL_CANCEL_BTN, &FBframe::OnSearchButtonCancel, this);
    m_searchctrl->Bind(wxEVT_MENU, &FBframe::OnSearchHistorySelected, this);
}

// Runs once for each splitter and tells them apart by the event's sender. Frame's constructor
// hides the details pane, for example, so m_splitterlower is normally unsplit by then and keeps
// the sash position TogglePane recorded, while the other two get MainSash and SitesSash.
void FBframe::OnIdleSplitter(wxIdleEvent& event)
{
    auto* splitter = static_cast<wxSplitterWindow*>(event.GetEventObject());
    // A pane hidden before the first idle event keeps its splitter unsplit.
    if (splitter->IsSplit())
        splitter->SetSashPosition(splitter == m_splittermain    ? MainSash
                                  : splitter == m_splittersites ? SitesSash
                                                                : LowerSash);
    // Without this the sash would jump back on each idle event and undo the user's dragging.
    splitter->Unbind(wxEVT_IDLE, &FBframe::OnIdleSplitter, this);
    event.Skip();
}
