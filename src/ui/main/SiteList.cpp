#include "ui/main/SiteList.h"

#include "session/ListColumns.h"
#include "ui/main/Colours.h"

#include <algorithm>

// wxLC_VIRTUAL is added whatever `style` says, since without it the control would not call the
// OnGetItem overrides.
SiteList::SiteList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                   const wxString& name)
    : wxListCtrl(parent, id, pos, size, style | wxLC_VIRTUAL, wxDefaultValidator, name)
{
}

void SiteList::ClearRows()
{
    m_rows.clear();
    m_hoverRow = -1;
    SetItemCount(0);
    if (!DeleteAllItems())
        wxPuts("DeleteAllItems() failed");
}

void SiteList::Conceal()
{
    // Cleared before the GetItemText below, which comes back through OnGetItemText and reads this
    // flag.
    m_revealed = false;
    // The control keeps the texts of the row it asked for last; asking again for a row now that
    // passwords are masked replaces them.
    if (!m_rows.empty() && GetItemCount() > 0)
        GetItemText(0);
}

void SiteList::SyncRows()
{
    SetItemCount(static_cast<long>(m_rows.size()));
    Refresh();
}

const SiteRowData* SiteList::RowData(long row) const
{
    // Takes row numbers straight from the control, whose "no such row" is -1.
    if (row < 0 || row >= static_cast<long>(m_rows.size()))
        return nullptr;
    return &m_rows[static_cast<std::size_t>(row)];
}

void SiteList::SortRows(int column, int direction)
{
    SortRowsWith([&](std::vector<SiteRowData>& rows) { SortSiteRows(rows, column, direction); });
}

void SiteList::SortRowsWith(const std::function<void(std::vector<SiteRowData>&)>& sorter)
{
    // Remembered by account, because the row numbers mean other entries after the sort.
    std::vector<const Account*> selected;
    for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        if (const SiteRowData* data = RowData(row))
            selected.push_back(data->m_account);
    long focused = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    const Account* focusedAccount = RowData(focused) != nullptr ? RowData(focused)->m_account : nullptr;

    sorter(m_rows);

    // Nothing to carry over after a refill, which clears the selection.
    if (!selected.empty() || focusedAccount != nullptr)
    {
        // Ordered by address only for the binary search below; this order has nothing to do with
        // that of the rows.
        std::sort(selected.begin(), selected.end());
        for (long row = 0; row < static_cast<long>(m_rows.size()); ++row)
        {
            const Account* account = m_rows[static_cast<std::size_t>(row)].m_account;
            bool isSelected = std::binary_search(selected.begin(), selected.end(), account);
            long state = (isSelected ? wxLIST_STATE_SELECTED : 0) |
                         (account == focusedAccount ? wxLIST_STATE_FOCUSED : 0);
            // The mask names both states, so a row also loses what its former entry had: if the
            // selected entry moves from row 2 to row 5, row 2 is cleared and row 5 selected.
            SetItemState(row, state, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        }
    }
    Refresh();
}

void SiteList::SetHoverRow(long row)
{
    if (row == m_hoverRow)
        return;
    long previous = m_hoverRow;
    m_hoverRow = row;
    long count = GetItemCount();
    // The list may have shrunk since the row was hovered, so the old number is checked as well.
    if (previous >= 0 && previous < count)
        RefreshItem(previous);
    if (row >= 0 && row < count)
        RefreshItem(row);
}

wxColour SiteList::RowBackground(long row) const
{
    if (row == m_hoverRow)
        return Colours::Hover(Colours::ListKind::Sites);
    return Colours::Stripe(Colours::ListKind::Sites, row);
}

wxString SiteList::OnGetItemText(long item, long column) const
{
    const SiteRowData* row = RowData(item);
    const SiteColumns::Column* shown = SiteListColumns().At(static_cast<int>(column));
    if (row == nullptr || shown == nullptr)
        return wxString();
    return shown->m_cell(*row, CellOptions{m_revealed});
}

int SiteList::OnGetItemColumnImage(long item, long column) const
{
    const SiteRowData* row = RowData(item);
    const SiteColumns::Column* shown = SiteListColumns().At(static_cast<int>(column));
    if (row == nullptr || shown == nullptr || shown->m_image == nullptr)
        return -1;
    const wxString name = shown->m_image(*row);
    auto found = m_images.find(name.empty() ? wxString("def") : name);
    return found == m_images.end() ? -1 : found->second;
}

wxListItemAttr* SiteList::OnGetItemAttr(long item) const
{
    // The control gets a pointer, so the attribute must outlive this call. One member serves all
    // rows and holds the colour of the row asked for last.
    m_attr.SetBackgroundColour(RowBackground(item));
    return &m_attr;
}
