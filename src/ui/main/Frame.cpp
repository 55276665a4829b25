/*
 * Runs the main window: the lists of groups, sites and details, the notes pane and the commands
 * around them. ShowVault takes over a vault and fills the groups; selecting groups fills the
 * sites, and selecting a single site fills the notes and details. Group and detail rows own their
 * data through the item data pointer, while site rows come from a cache that points into
 * m_vault.m_accounts and must be rebuilt when that vector changes. A sort is followed by new
 * stripes, which also drop the hover highlight.
 */
#include "ui/main/Frame.h"

#include "crypto/KeySchedules.h"
#include "ground/AppProperties.h"
#include "ground/Diagnostics.h"
#include "ground/PropertyStore.h"
#include "session/ColumnWidths.h"
#include "session/ListColumns.h"
#include "ui/main/Art.h"
#include "ui/main/LockPanel.h"
#include "ui/main/SiteList.h"
#include "vault/SecretText.h"

#include <wx/imaglist.h>
#include <wx/intl.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace
{
// The list sort callbacks receive the frame and the column through the sort data.
struct SortContext
{
    // SortItems calls back before it returns, so the callers keep the context on their stack and
    // pass its address.
    const Frame* m_frame;
    int m_column;
};

// Shows `image` (-1: none) in a column header.
void SetColumnImage(wxListCtrl* list, int column, int image)
{
    wxListItem item;
    item.SetMask(wxLIST_MASK_IMAGE);
    item.SetImage(image);
    list->SetColumn(column, item);
}

// Creates the columns of a list's table.
template <class Columns> void InsertColumns(wxListCtrl* list, const Columns& columns)
{
    for (int position = 0; position < columns.Count(); ++position)
    {
        const auto& column = *columns.At(position);
        list->InsertColumn(position, HeadingText(column),
                           column.m_align == ColumnAlign::Right ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT,
                           column.m_width == AutomaticWidth ? wxLIST_AUTOSIZE_USEHEADER : column.m_width);
    }
}

// The index of the row's image in a column (-1: none); a name missing from `images` is a failed check.
template <class Column, class Row>
int ColumnImage(const Column& column, const Row& row, const std::map<wxString, int>& images,
                const wxString& what)
{
    // A column without an image function has no image, which is no error. An empty name from the
    // function stands for the default image "def"; a name that is not in the map is reported and
    // also gives -1.
    if (column.m_image == nullptr)
        return -1;
    const wxString name = column.m_image(row);
    auto found = images.find(name.empty() ? wxString("def") : name);
    if (found == images.end())
    {
        Error(false, wxString::Format("%s() missing image=%s", what, name));
        return -1;
    }
    return found->second;
}

// Appends a row to a list of owned rows, its cells and images from the list's table; the list owns
// `data` once it holds the row. Returns the row, -1 when it could not be added.
template <class Columns, class Row>
long AppendOwnedRow(wxListCtrl* list, const Columns& columns, std::unique_ptr<Row> data,
                    const std::map<wxString, int>& images, const wxString& what)
{
    // The first column's text and image go in with the row itself, the others follow through
    // SetItem, so the table needs at least one column.
    const auto& first = *columns.At(0);
    const int image = ColumnImage(first, *data, images, what);
    long row = list->InsertItem(list->GetItemCount(), first.m_cell(*data, CellOptions()), image);
    Error(row != -1, "Could not insert row");
    if (row == -1)
        return row;
    for (int position = 1; position < columns.Count(); ++position)
    {
        const auto& column = *columns.At(position);
        Error(list->SetItem(row, position, column.m_cell(*data, CellOptions())), "list->SetItem() failed");
        if (column.m_image != nullptr)
            list->SetItemColumnImage(row, position, ColumnImage(column, *data, images, what));
    }
    // Ownership passes to the list at this point and not earlier: if the pointer cannot be
    // attached, `data` still owns the row data and frees it on return.
    const bool attached = list->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(data.get()));
    Error(attached, "list->SetItemData() failed");
    if (attached)
        data.release();
    return row;
}

// Empties a list whose rows own their data, a `Row` each.
template <class Row> void ClearOwnedRows(wxListCtrl* list)
{
    // The data must be freed before DeleteAllItems, since the pointers can be reached only through
    // the items. `Row` must be the type the list was filled with, because the item data carries no
    // type.
    for (long row = 0; row < list->GetItemCount(); ++row)
        delete reinterpret_cast<Row*>(list->GetItemData(row));
    list->DeleteAllItems();
}

const wxColour NotesBackground("#F0F0F0");
const wxColour HiddenNotesBackground("#FCE5E5");
} // namespace

Frame::Frame()
    : FBframe(nullptr, wxID_ANY, _("Korvatin Brimel - Your Passwords, Encrypted"), wxDefaultPosition,
              wxSize(985, 600))
{
    LoadSearchHistory();

    m_toolbar->ToggleTool(IdToolToggleGroupsPane, true);
    m_toolbar->ToggleTool(IdToolToggleNotesPane, true);
    m_toolbar->ToggleTool(IdToolToggleDetailsPane, false);
    m_toolbar->ToggleTool(IdToolShowPasswords, false);

    // The lower divider must be placed on the laid-out window, or the splitter clamps it to its
    // still tiny size.
    SendSizeEvent();
    m_panelright->Layout();
    m_panellower->Layout();
    m_splitterlower->SetSashPosition(700, false);
    // On a split splitter this records both panes and the sash at 700, then takes the details pane
    // out. That record is what a later toggle needs to bring the pane back, so the sash has to be
    // set first.
    TogglePane(m_splitterlower, m_paneldetails, IdToolToggleDetailsPane);

    m_panelreprompt->Hide();

    const int widths[] = {-1, 200};
    m_statusbar->SetFieldsCount(2, widths);

    SetupGroupList();
    SetupSiteList();
    SetupDetailList();

    EnableCommands(false, false);
    m_panellock->OnUnlock([this](const wxString& password) { UnlockWith(password); });
    m_panellock->OnOtherUser(
        [this]
        {
            // Uses the handler of the menu's Open command, so both ways of opening take the same
            // path.
            wxCommandEvent open(wxEVT_MENU, IdMenuOpen);
            OnMenuOpen(open);
        });
    Bind(wxEVT_BRIMEL, &Frame::Events, this, ReceiverFrame);
    InstallCbcModeSource();
}

Frame::~Frame()
{
    // The lists are child windows and still exist here; the base class destroys them afterwards,
    // and the row data they point to would then be out of reach.
    ForgetCbcModeSource();
    ClearGroups();
    ClearDetails();
    m_listsites->ClearRows();
}

// The first call, made by the constructor, also takes the refresh and installer commands out of
// the menu and the toolbar. The pointers are set to null so that later calls do not destroy the
// items twice.
void Frame::EnableCommands(bool enabled, bool editable)
{
    m_enabled = enabled;
    m_editable = editable;
    if (m_menuitemrefresh != nullptr)
    {
        m_menufile->Destroy(m_menuitemrefresh);
        m_menuitemrefresh = nullptr;
    }
    if (m_menuiteminstaller != nullptr)
    {
        m_menufile->Destroy(m_menuiteminstaller);
        m_menuiteminstaller = nullptr;
    }
    if (m_toolbar->FindById(IdToolRefresh) != nullptr)
        m_toolbar->DeleteTool(IdToolRefresh);

    m_searchctrl->Enable(enabled);
    // Commands that change the vault need both flags; those below, which copy, export, lock or
    // report, need only `enabled`. A vault opened read-only is thus shown with (true, false).
    for (int id : {static_cast<int>(IdMenuAddSite), static_cast<int>(IdMenuAddSecureNote),
                   static_cast<int>(wxID_EDIT), static_cast<int>(wxID_DELETE)})
        m_menubar->Enable(id, enabled && editable);
    // Walks the ids as numbers, so the copy commands must stay consecutive from IdMenuCopyUsername
    // to IdMenuCopyGroupName. The toolbar loop below relies on the same for its own ids.
    for (int id = IdMenuCopyUsername; id <= IdMenuCopyGroupName; ++id)
        m_menubar->Enable(id, enabled);
    m_menubar->Enable(IdMenuExport, enabled);
    m_menubar->Enable(IdMenuLockVault, enabled);
    m_menubar->Enable(IdMenuSecurityReport, enabled);
    m_toolbar->EnableTool(IdToolLockVault, enabled);
    for (int id = IdToolCopyUsername; id <= IdToolCopyGroupName; ++id)
        m_toolbar->EnableTool(id, enabled);
}

void Frame::EndProcess()
{
    // _Exit runs no destructors and need not write out buffered output, hence the flush. Whatever
    // must happen at the end, such as clearing the clipboard, has to be done by the caller before
    // this.
    std::fflush(nullptr);
    std::_Exit(0);
}

// The copy confirmation promised that the clipboard is cleared; leaving must not break that.
void Frame::OnClose(wxCloseEvent&)
{
    ClearOwnClipboard();
    EndProcess();
}

void Frame::OnMenuExit(wxCommandEvent&)
{
    ClearOwnClipboard();
    EndProcess();
}

void Frame::OnMenuRefresh(wxCommandEvent&) {}

void Frame::OnMenuInstaller(wxCommandEvent&) {}

void Frame::OnMenuToggleToolbar(wxCommandEvent&)
{
    if (m_toolbar->IsShown())
    {
        m_toolbar->Hide();
        // Detaching the bar lets the frame give its space to the panes; hiding it alone would
        // leave it the frame's toolbar. The bar object itself is kept for the next toggle.
        SetToolBar(nullptr);
    }
    else
    {
        SetToolBar(m_toolbar);
        m_toolbar->Show();
    }
    Layout();
    SendSizeEvent();
}

void Frame::OnMenuToggleGroupsPane(wxCommandEvent&)
{
    TogglePane(m_splittermain, m_panelgroups, IdToolToggleGroupsPane);
}

void Frame::OnMenuToggleNotesPane(wxCommandEvent&)
{
    TogglePane(m_splitterlower, m_panelnotes, IdToolToggleNotesPane);
}

void Frame::OnMenuToggleDetailsPane(wxCommandEvent&)
{
    TogglePane(m_splitterlower, m_paneldetails, IdToolToggleDetailsPane);
}

// ---- the lists

namespace
{
std::map<wxString, int> BuildImages(wxListCtrl* list, const std::vector<wxString>& names,
                                    const wxString& defaultArt)
{
    // AssignImageList hands the images to the list, which deletes them; SetImageList would leave
    // that to us.
    auto* images = new wxImageList(16, 16, true);
    std::map<wxString, int> indices;
    // The map keeps the key "def" for each list, while the picture behind it comes from that
    // list's own `defaultArt`, for example "def_group". Row code can therefore ask for "def"
    // without knowing the list.
    for (const wxString& name : names)
        indices[name] = images->Add(Art::ListImage(name == "def" ? defaultArt : name));
    list->AssignImageList(images, wxIMAGE_LIST_SMALL);
    return indices;
}
} // namespace

void Frame::SetupGroupList()
{
    m_imagesGroups = BuildImages(
        m_listgroups,
        {"sortup", "sortdown", "all", "fav", "sec", "app", "gen", "nev", "log", "del", "ser", "def"},
        "def_group");
    const GroupColumns& columns = GroupListColumns();
    InsertColumns(m_listgroups, columns);
    // The sort state has to know its columns before DefaultColumn is asked for the heading that
    // gets the first arrow.
    m_sortGroups.Reset(columns.Count(), columns.DefaultSortPosition());
    SetColumnImage(m_listgroups, m_sortGroups.DefaultColumn(), m_imagesGroups["sortdown"]);
}

void Frame::SetupSiteList()
{
    m_imagesSites = BuildImages(m_listsites, {"sortup", "sortdown", "fav", "def"}, "def_site");
    // Every site row shows the default image.
    ImageIndex(m_imagesSites, wxString(), "AddSite");
    m_listsites->SetImages(m_imagesSites);
    const SiteColumns& columns = SiteListColumns();
    InsertColumns(m_listsites, columns);
    m_sortSites.Reset(columns.Count(), columns.DefaultSortPosition());
    SetColumnImage(m_listsites, m_sortSites.DefaultColumn(), m_imagesSites["sortdown"]);

    // The growing columns take the width the window has to spare, as long as the user has not sized
    // them; a column the user sized keeps its width.
    m_siteColumnsSized.assign(static_cast<std::size_t>(columns.Count()), false);
    // Skipping lets the list handle the new size itself, and CallAfter puts the fitting off until
    // that is done, so that it measures the final client width.
    m_listsites->Bind(wxEVT_SIZE,
                      [this](wxSizeEvent& event)
                      {
                          event.Skip();
                          CallAfter(&Frame::FitSiteColumns);
                      });
    m_listsites->Bind(wxEVT_LIST_COL_END_DRAG,
                      [this](wxListEvent& event)
                      {
                          event.Skip();
                          const int column = event.GetColumn();
                          // A column the user has dragged is marked for good, so the later fits
                          // leave it alone. The check keeps an event without a valid column, such
                          // as -1, from writing outside the vector.
                          if (column >= 0 && static_cast<std::size_t>(column) < m_siteColumnsSized.size())
                              m_siteColumnsSized[static_cast<std::size_t>(column)] = true;
                          CallAfter(&Frame::FitSiteColumns);
                      });
}

std::vector<int> Frame::SiteColumnWidths() const
{
    std::vector<int> widths;
    for (int column = 0; column < m_listsites->GetColumnCount(); ++column)
        widths.push_back(m_listsites->GetColumnWidth(column));
    return widths;
}

void Frame::FitSiteColumns()
{
    const SiteColumns& columns = SiteListColumns();
    const std::vector<int> current = SiteColumnWidths();
    // A fit can be asked for while the list does not have all its columns; the width vectors would
    // then not match one another.
    if (current.size() != static_cast<std::size_t>(columns.Count()))
        return;
    const std::vector<int> widths = FitColumnWidths(columns.Widths(), current, columns.Growing(),
                                                    m_siteColumnsSized, m_listsites->GetClientSize().x);
    // Only widths that differ are set, so a fit that finds everything in place leaves the list
    // untouched.
    for (std::size_t column = 0; column < widths.size(); ++column)
        if (widths[column] != current[column])
            m_listsites->SetColumnWidth(static_cast<int>(column), widths[column]);
}

void Frame::SetupDetailList()
{
    m_imagesDetails = BuildImages(m_listdetails, {"sortup", "sortdown", "def"}, "def_detail");
    const DetailColumns& columns = DetailListColumns();
    InsertColumns(m_listdetails, columns);
    m_sortDetails.Reset(columns.Count(), columns.DefaultSortPosition());
    SetColumnImage(m_listdetails, m_sortDetails.DefaultColumn(), m_imagesDetails["sortdown"]);
}

int Frame::ImageIndex(const std::map<wxString, int>& images, const wxString& name, const wxString& what) const
{
    auto found = images.find(name.empty() ? wxString("def") : name);
    if (found == images.end())
    {
        Error(false, wxString::Format("%s() missing image=%s", what, name));
        return -1;
    }
    return found->second;
}

void Frame::AddGroup(long count, const wxString& name, const wxString& image, const wxColour& colour)
{
    // A valid colour means a built-in group: its validity is stored in the row and also decides
    // whether the text is coloured below. The list's length before the insertion is stored as
    // well, so the first row gets 0 and the third gets 2.
    auto data = std::make_unique<GroupRowData>(
        GroupRowData{name, count, colour.IsOk(), m_listgroups->GetItemCount(), image});
    long row = AppendOwnedRow(m_listgroups, GroupListColumns(), std::move(data), m_imagesGroups, "AddGroup");
    if (row == -1)
        return;
    if (colour.IsOk())
        m_listgroups->SetItemTextColour(row, colour);
    m_listgroups->SetItemBackgroundColour(row, Colours::Stripe(Colours::ListKind::Groups, row));
}

void Frame::FillGroups(const Vault& vault)
{
    ClearGroups();
    for (const GroupLine& line : GroupLines(vault))
        AddGroup(line.m_count, line.m_name, line.m_image,
                 line.m_special ? Colours::BuiltinGroupText() : wxColour());
    RestripeList(m_listgroups, true);
}

void Frame::ShowOpenedAs(const wxString& email, const wxString& notice)
{
    m_openNotice = notice;
    SetStatusText(notice.empty() ? email : email + wxString::FromUTF8("  \u2014  ") + notice, 0);
}

// The order matters. The groups and the counts are read from the parameter before it is moved
// away. The site rows point into the old accounts and are removed before m_vault is replaced. The
// site cache is rebuilt next, and only then are the new sites shown.
void Frame::ShowVault(Vault vault)
{
    HideLockScreen();
    SetStatusText(wxEmptyString, 0);
    SetStatusText(wxEmptyString, 1);
    m_listgroups->Freeze();
    FillGroups(vault);

    // The site list is filled from the new vault below, not from the one being replaced.
    m_suppressGroupSelection = true;
    // Selecting a row raises the selection event, whose handler would fill the sites from m_vault,
    // still the old one here; the flag around the call makes it return early. FillGroups has
    // sorted the list already, so row 0 is the top row as shown.
    m_listgroups->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_suppressGroupSelection = false;
    SetStatusText(CountsText(CountGroupNames(vault), vault.m_accounts.size()), 1);
    m_listgroups->Thaw();

    DeleteAllItems();
    // The keys of the vault being replaced are no longer in use: their expanded schedules go too.
    ForgetKeySchedules();
    m_vault = std::move(vault);
    VaultChanged();
    ShowingVault();

    ShowSitesForGroups({Groupview::All()});
    // A hand-made text event runs the search handler as typing would, once the new vault's sites
    // are in place.
    wxCommandEvent search(wxEVT_TEXT, m_searchctrl->GetId());
    OnSearchUpdated(search);
}

void Frame::ShowSitesForGroups(const std::vector<wxString>& names)
{
    ClearDetails();
    m_textnotes->Clear();
    m_listsites->Freeze();
    DeleteAllItems();
    // Set before the rows are added, so that they appear with the passwords shown or masked as the
    // toolbar button says.
    m_listsites->SetRevealed(m_toolbar->GetToolState(IdToolShowPasswords));
    for (std::size_t index : AccountsForGroups(m_vault, names))
        AddSite(m_vault.m_accounts[index]);
    RestripeList(m_listsites, true);
    m_listsites->Thaw();
}

// Rebuilds what is derived from m_vault. Row i of m_siteRows belongs to account i, and AddSite
// depends on this, so group placeholders are kept here and left out only when rows are added. The
// address of the first account is remembered to recognise the vector later.
void Frame::VaultChanged()
{
    m_siteRows.clear();
    m_siteRows.reserve(m_vault.m_accounts.size());
    for (const Account& account : m_vault.m_accounts)
        m_siteRows.push_back({MakeSiteRow(account), IsGroupPlaceholder(account),
                              account.m_attributes.GetText(KnownAttribute::Name).empty()});
    m_nameRanks = NameRanks(m_vault);
    m_searchIndex.Clear();
    m_cachedAccounts = m_vault.m_accounts.data();
}

void Frame::EnsureSiteCache()
{
    // Notices a vector that has moved or changed its length. An account edited in place changes
    // neither, so whoever does that must call VaultChanged.
    if (m_cachedAccounts != m_vault.m_accounts.data() || m_siteRows.size() != m_vault.m_accounts.size())
        VaultChanged();
}

void Frame::AddSite(const Account& account)
{
    EnsureSiteCache();
    const Account* first = m_vault.m_accounts.data();
    std::size_t index = static_cast<std::size_t>(&account - first);
    // The cached row is taken only if its own pointer leads back to this very account, not merely
    // because the index fits. std::less is used because the plain < has no defined order for
    // pointers into different arrays.
    bool cached = !m_siteRows.empty() && !std::less<const Account*>()(&account, first) &&
                  index < m_siteRows.size() && m_siteRows[index].m_row.m_account == &account;
    CachedSite site = cached ? m_siteRows[index]
                             : CachedSite{MakeSiteRow(account), IsGroupPlaceholder(account),
                                          account.m_attributes.GetText(KnownAttribute::Name).empty()};
    // A placeholder stands for a group without being a site, so it gets no row. A blank name, in
    // contrast, is reported and the row is still added.
    if (site.m_placeholder)
        return;
    if (site.m_blankName)
        Error(false, "AddSite: name should never be blank");
    m_listsites->AppendRow(site.m_row);
}

void Frame::AddDetails(const Account& account)
{
    m_listdetails->Freeze();
    ClearDetails();
    for (const auto& [name, value] : AccountDetails(account))
        AppendOwnedRow(m_listdetails, DetailListColumns(),
                       std::make_unique<DetailRowData>(DetailRowData{account, name, value}), m_imagesDetails,
                       "AddDetails");
    RestripeList(m_listdetails, true);
    // Automatic widths: wide enough for the heading and for every value.
    const DetailColumns& columns = DetailListColumns();
    for (int column = 0; column < columns.Count(); ++column)
    {
        if (columns.At(column)->m_width != AutomaticWidth)
            continue;
        // The list can size a column to its values or to its heading, so both are measured and the
        // larger stays. Values of 180 pixels under a heading of 90 give 180; values of 40 under
        // the same heading leave it at 90.
        m_listdetails->SetColumnWidth(column, wxLIST_AUTOSIZE);
        int content = m_listdetails->GetColumnWidth(column);
        m_listdetails->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        if (content > m_listdetails->GetColumnWidth(column))
            m_listdetails->SetColumnWidth(column, content);
    }
    m_listdetails->Thaw();
}

void Frame::ClearGroups()
{
    // The hover is forgotten before the rows go. Otherwise the next mouse movement would paint the
    // saved colour onto whichever row then has that number.
    m_hoverGroups = Hover();
    ClearOwnedRows<GroupRowData>(m_listgroups);
}

void Frame::DeleteAllItems()
{
    m_listsites->ClearRows();
}

void Frame::ClearDetails()
{
    m_hoverDetails = Hover();
    ClearOwnedRows<DetailRowData>(m_listdetails);
}

// Colours the rows by their position, after sorting them by the default column if `sortFirst` is
// set. Callers that have just sorted pass false, which keeps the order of the column clicked.
void Frame::RestripeList(wxListCtrl* list, bool sortFirst)
{
    if (list == m_listsites)
    {
        int column = m_sortSites.DefaultColumn();
        const bool byName = SiteListColumns().At(column)->m_id == SiteColumnId::Name;
        int direction = m_sortSites.Direction(column);
        if (sortFirst)
        {
            // The name ranks used below must belong to the present accounts.
            EnsureSiteCache();
            m_listsites->SortRowsWith(
                [&](std::vector<SiteRowData>& rows)
                {
                    // For the name column the precomputed ranks replace the comparing of names. If
                    // another column leads, or the rank sort returns false, the general sort does
                    // the work.
                    if (!byName || !SortSiteRowsByRank(rows, m_vault, m_nameRanks, direction))
                        SortSiteRows(rows, column, direction);
                });
        }
        // Stripes follow the row index when rows are drawn.
        m_listsites->SyncRows();
        return;
    }
    Colours::ListKind kind = list == m_listgroups ? Colours::ListKind::Groups : Colours::ListKind::Details;
    if (sortFirst)
    {
        SortContext context{this, list == m_listgroups ? m_sortGroups.DefaultColumn()
                                                       : m_sortDetails.DefaultColumn()};
        list->SortItems(list == m_listgroups ? &SortGroupItems : &SortDetailItems,
                        reinterpret_cast<wxIntPtr>(&context));
    }
    // The highlighted row takes its stripe again.
    (list == m_listgroups ? m_hoverGroups : m_hoverDetails) = Hover();
    for (long row = 0; row < list->GetItemCount(); ++row)
        list->SetItemBackgroundColour(row, Colours::Stripe(kind, row));
}

void Frame::ShowNotes(const Account& account)
{
    wxString notes = account.m_attributes.GetText(KnownAttribute::Extra);
    // The notes are hidden when four things hold: the attribute exists, it is not "0", Show
    // Passwords is off and there is text to hide. With "1" and the button off, a note is held
    // back; with "0", or without the attribute, it is shown.
    bool hidden = account.m_attributes.Has(KnownAttribute::Pwprotect) &&
                  account.m_attributes.GetText(KnownAttribute::Pwprotect) != wxString("0") &&
                  !m_toolbar->GetToolState(IdToolShowPasswords) && !notes.empty();
    if (hidden)
    {
        // The text goes into the property and not into the control, which stays empty while the
        // reprompt panel is up.
        AppProperty::ProtectedNotes.Set(notes);
        m_textnotes->SetValue(wxEmptyString);
        m_textnotes->SetBackgroundColour(HiddenNotesBackground);
        m_panelreprompt->Show();
    }
    else
    {
        m_textnotes->SetValue(notes);
        m_textnotes->SetBackgroundColour(NotesBackground);
        m_panelreprompt->Hide();
    }
    // The notes are as secret as a password: this copy does not outlive its use.
    WipeText(notes);
    m_panelnotes->Layout();
    m_panelnotes->Refresh();
    m_textnotes->Refresh();
}

// ---- sorting

int Frame::SortListGroup(const GroupRowData& a, const GroupRowData& b, int column) const
{
    return CompareGroupRows(a, b, column, m_sortGroups.Direction(column));
}

int Frame::SortListSite(const SiteRowData& a, const SiteRowData& b, int column) const
{
    return CompareSiteRows(a, b, column, m_sortSites.Direction(column));
}

int Frame::SortListDetail(const DetailRowData& a, const DetailRowData& b, int column) const
{
    return CompareDetailRows(a, b, column, m_sortDetails.Direction(column));
}

int wxCALLBACK Frame::SortGroupItems(wxIntPtr a, wxIntPtr b, wxIntPtr context)
{
    // The list passes the item data of the two rows, which are the GroupRowData pointers set by
    // AppendOwnedRow, not row numbers.
    const auto* sort = reinterpret_cast<const SortContext*>(context);
    return sort->m_frame->SortListGroup(*reinterpret_cast<const GroupRowData*>(a),
                                        *reinterpret_cast<const GroupRowData*>(b), sort->m_column);
}

int wxCALLBACK Frame::SortDetailItems(wxIntPtr a, wxIntPtr b, wxIntPtr context)
{
    const auto* sort = reinterpret_cast<const SortContext*>(context);
    return sort->m_frame->SortListDetail(*reinterpret_cast<const DetailRowData*>(a),
                                         *reinterpret_cast<const DetailRowData*>(b), sort->m_column);
}

void Frame::SetHeaderArrows(wxListCtrl* list, const std::map<wxString, int>& images, const SortState& state,
                            int column)
{
    for (int other = 0; other < state.Columns(); ++other)
        if (other != column)
            SetColumnImage(list, other, -1);
    // One heading carries an arrow at a time, and a positive direction shows "sortdown". `at`
    // throws for an unknown name, so the image map of each list must hold both arrows.
    SetColumnImage(list, column, images.at(state.Direction(column) > 0 ? "sortdown" : "sortup"));
}

// A click on a heading of the groups or the details list sorts it by that column.
void Frame::SortGroupOrDetailList(wxListCtrl* list, int column)
{
    const bool groups = list == m_listgroups;
    SortState& state = groups ? m_sortGroups : m_sortDetails;
    // A click beside the headings can arrive with column -1.
    if (column < 0 || column >= state.Columns())
        return;
    // The click comes first because it settles the direction, which both the arrows and the sort
    // callbacks then read from the state.
    state.Click(column);
    SetHeaderArrows(list, groups ? m_imagesGroups : m_imagesDetails, state, column);
    SortContext context{this, column};
    Error(list->SortItems(groups ? &SortGroupItems : &SortDetailItems, reinterpret_cast<wxIntPtr>(&context)),
          groups ? "OnListColClickGroup() SortItems() failed" : "OnListColClickDetail() SortItems() failed");
    RestripeList(list, false);
}

void Frame::OnListColClickGroup(wxListEvent& event)
{
    SortGroupOrDetailList(m_listgroups, event.GetColumn());
}

void Frame::OnListColClickSite(wxListEvent& event)
{
    int column = event.GetColumn();
    if (column < 0 || column >= m_sortSites.Columns())
        return;
    int direction = m_sortSites.Click(column);
    SetHeaderArrows(m_listsites, m_imagesSites, m_sortSites, column);
    // The site list sorts its own rows and is given the direction, whereas the other two lists
    // sort through callbacks that ask the frame for it.
    m_listsites->SortRows(column, direction);
    RestripeList(m_listsites, false);
}

void Frame::OnListColClickDetail(wxListEvent& event)
{
    SortGroupOrDetailList(m_listdetails, event.GetColumn());
}

// ---- selection

void Frame::OnListItemSelectedGroup(wxListEvent& event)
{
    event.Skip();
    // ShowVault selects a row itself and fills the sites afterwards.
    if (m_suppressGroupSelection)
        return;
    std::vector<wxString> names;
    bool searchResults = false;
    for (long row = m_listgroups->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = m_listgroups->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    {
        const auto* data = reinterpret_cast<const GroupRowData*>(m_listgroups->GetItemData(row));
        if (data == nullptr)
            continue;
        names.push_back(data->m_name);
        // One selected search-results row is enough: the search is then run again and the other
        // selected groups are ignored, since its sites come from the search and not from a group's
        // name.
        searchResults = searchResults || data->m_name == Groupview::SearchResults();
    }
    if (searchResults)
    {
        wxCommandEvent search(wxEVT_TEXT, m_searchctrl->GetId());
        OnSearchUpdated(search);
        return;
    }
    ShowSitesForGroups(names);
}

void Frame::OnListItemSelectedSite(wxListEvent& event)
{
    event.Skip();
    // Notes and details describe one site. With two or more selected, or none, both panes are
    // emptied instead.
    if (m_listsites->GetSelectedItemCount() == 1)
    {
        const SiteRowData* row = m_listsites->RowData(event.GetIndex());
        if (row == nullptr)
            return;
        ShowNotes(*row->m_account);
        m_listdetails->Freeze();
        AddDetails(*row->m_account);
        m_listdetails->Thaw();
        return;
    }
    m_textnotes->Clear();
    m_listdetails->Freeze();
    ClearDetails();
    m_listdetails->Thaw();
}

// ---- hover highlight

void Frame::HoverAt(wxListCtrl* list, Colours::ListKind kind, Hover& hover, const wxPoint& position)
{
    int flags = 0;
    long row = list->HitTest(position, flags);
    if (row != wxNOT_FOUND && (flags & wxLIST_HITTEST_ONITEM) != 0)
    {
        // Moving within the highlighted row must stop here: going on would need the row repainted
        // twice for each movement of the mouse.
        if (row == hover.m_row)
            return;
        EndHover(list, hover);
        hover.m_row = row;
        // Saved after EndHover has restored the previous row and before the highlight is set, so
        // this is the row's stripe and not the hover colour.
        hover.m_saved = list->GetItemBackgroundColour(row);
        list->SetItemBackgroundColour(row, Colours::Hover(kind));
        return;
    }
    EndHover(list, hover);
}

void Frame::EndHover(wxListCtrl* list, Hover& hover)
{
    if (hover.m_row == -1)
        return;
    // The list may have become shorter since the highlight was set, and the row may be gone.
    if (hover.m_row < list->GetItemCount())
        list->SetItemBackgroundColour(hover.m_row, hover.m_saved);
    hover = Hover();
}

void Frame::OnListMotionGroup(wxMouseEvent& event)
{
    HoverAt(m_listgroups, Colours::ListKind::Groups, m_hoverGroups, event.GetPosition());
    event.Skip();
}

void Frame::OnListMotionDetail(wxMouseEvent& event)
{
    HoverAt(m_listdetails, Colours::ListKind::Details, m_hoverDetails, event.GetPosition());
    event.Skip();
}

void Frame::OnListMotionSite(wxMouseEvent& event)
{
    int flags = 0;
    long row = m_listsites->HitTest(event.GetPosition(), flags);
    bool onRow = row != wxNOT_FOUND && (flags & wxLIST_HITTEST_ONITEM) != 0;
    // The site list colours its rows as they are drawn, so it needs just the row number; no
    // background has to be saved or restored.
    m_listsites->SetHoverRow(onRow ? row : -1);
    event.Skip();
}

void Frame::OnListLeaveWindowGroup(wxMouseEvent& event)
{
    EndHover(m_listgroups, m_hoverGroups);
    event.Skip();
}

void Frame::OnListLeaveWindowSite(wxMouseEvent& event)
{
    m_listsites->SetHoverRow(-1);
    event.Skip();
}

void Frame::OnListLeaveWindowDetail(wxMouseEvent& event)
{
    EndHover(m_listdetails, m_hoverDetails);
    event.Skip();
}

// ---- pane toggling

void Frame::TogglePane(wxSplitterWindow* splitter, wxWindow* window, int tool)
{
    // Shows or hides one pane of a splitter. If both panes are visible, `window` is taken out. If
    // it is the last one visible, the panel around the splitter leaves the enclosing splitter. For
    // the lower panes: details off leaves the notes, notes off removes the whole lower panel,
    // details on brings the panel back with the details alone, and notes on splits it again.
    if (splitter->IsSplit())
    {
        // Recorded before Unsplit, which drops the removed pane and moves the remaining one to the
        // first place; the original left and right order would be lost.
        m_paneWindowOne[splitter] = splitter->GetWindow1();
        m_paneWindowTwo[splitter] = splitter->GetWindow2();
        m_paneSash[splitter] = splitter->GetSashPosition();
        Error(splitter->Unsplit(window), "Unsplit() failed");
        m_toolbar->ToggleTool(tool, false);
        return;
    }

    auto sash = m_paneSash.find(splitter);
    auto one = m_paneWindowOne.find(splitter);
    auto two = m_paneWindowTwo.find(splitter);
    Error(sash != m_paneSash.end(), "mapsashpos missing value");
    Error(one != m_paneWindowOne.end(), "mapwindow1 missing value");
    Error(two != m_paneWindowTwo.end(), "mapwindow2 missing value");
    // Showing a pane again needs the record of an earlier split. Without it the splitter is left
    // as it is.
    if (sash == m_paneSash.end() || one == m_paneWindowOne.end() || two == m_paneWindowTwo.end())
        return;
    wxWindow* first = one->second;
    wxWindow* second = two->second;
    wxWindow* panel = splitter->GetParent();
    auto* enclosing = panel != nullptr ? wxDynamicCast(panel->GetParent(), wxSplitterWindow) : nullptr;

    auto parentWindow = m_parentWindowOne.find(splitter);
    auto parentSash = m_parentSash.find(splitter);
    // An entry for this splitter means that its panel is out of the enclosing splitter, so the
    // panel has to return before a pane can be seen.
    if (enclosing != nullptr && parentWindow != m_parentWindowOne.end() && parentSash != m_parentSash.end())
    {
        // The values are copied out first, because erasing the entries makes the iterators
        // invalid. Erasing them marks the panel as visible again.
        wxWindow* top = parentWindow->second;
        int position = parentSash->second;
        m_parentWindowOne.erase(parentWindow);
        m_parentSash.erase(parentSash);
        panel->Show();
        Error(enclosing->SplitHorizontally(top, panel, position), "Unsplit() failed");
        m_toolbar->ToggleTool(tool, true);
        // The panel comes back with the pane it had when it left. If the other pane was asked for,
        // both are split and the unwanted one is taken out, which leaves `window` alone.
        if (window != splitter->GetWindow1() && (window == first || window == second))
        {
            first->Show();
            second->Show();
            Error(splitter->SplitVertically(first, second, sash->second), "SplitVertically() failed");
            Error(splitter->Unsplit(window == first ? second : first), "Unsplit() failed");
        }
        return;
    }

    // An unsplit splitter holds its remaining pane as window 1, so this asks whether `window` is
    // the last one visible. A splitter cannot give up its only pane, so the panel around it is
    // hidden instead.
    if (window == splitter->GetWindow1())
    {
        if (enclosing != nullptr)
        {
            // The neighbour and the sash are recorded while the enclosing splitter is still split;
            // they are what the branch above restores.
            m_parentWindowOne[splitter] = enclosing->GetWindow1();
            m_parentSash[splitter] = enclosing->GetSashPosition();
            Error(enclosing->Unsplit(panel), "Unsplit() failed");
        }
        m_toolbar->ToggleTool(tool, false);
        return;
    }

    // Here the other pane is visible and `window` is not, so both return in their recorded order
    // with the sash where it was at the last split.
    first->Show();
    second->Show();
    Error(splitter->SplitVertically(first, second, sash->second), "SplitVertically() failed");
    m_toolbar->ToggleTool(tool, true);
}
