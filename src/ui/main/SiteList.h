#pragma once

#include "vault/ListModel.h"

#include <wx/listctrl.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

// The site list: a virtual report list over a vector of site rows, with the site columns of
// session/ListColumns.h. Cell texts, the row image, the stripe and the hover colour come from the rows
// when a row is drawn, so filling and sorting cost no per-row work in the control.
class SiteList : public wxListCtrl
{
  public:
    SiteList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
             const wxString& name);

    // Empties the rows and the control (and with it the selection).
    void ClearRows();
    void AppendRow(const SiteRowData& row) { m_rows.push_back(row); }
    // Tells the control the row count after appends.
    void SyncRows();

    const std::vector<SiteRowData>& Rows() const { return m_rows; }
    // The row's record, or nullptr outside the rows.
    const SiteRowData* RowData(long row) const;

    // Sorts by the column at a position; the selected rows stay selected.
    void SortRows(int column, int direction);
    // Sorts with `sorter` over the rows; the selected rows stay selected.
    void SortRowsWith(const std::function<void(std::vector<SiteRowData>&)>& sorter);

    // Cells of the Password column show the passwords when revealed.
    void SetRevealed(bool revealed) { m_revealed = revealed; }
    // Masks the passwords, also in the texts the control keeps of the row it drew last. The rows'
    // entries must still be valid.
    void Conceal();
    bool Revealed() const { return m_revealed; }

    // Image name -> index in the list's image list, for the images the columns name.
    void SetImages(std::map<wxString, int> images) { m_images = std::move(images); }
    // The hovered row (-1: none) is drawn with the hover colour.
    void SetHoverRow(long row);
    long HoverRow() const { return m_hoverRow; }

    // The text shown in a cell.
    wxString CellText(long row, long column) const { return OnGetItemText(row, column); }
    // The background a row is drawn with.
    wxColour RowBackground(long row) const;

  protected:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemColumnImage(long item, long column) const override;
    int OnGetItemImage(long item) const override { return OnGetItemColumnImage(item, 0); }
    wxListItemAttr* OnGetItemAttr(long item) const override;

  private:
    std::vector<SiteRowData> m_rows;
    bool m_revealed = false;
    std::map<wxString, int> m_images;
    long m_hoverRow = -1;
    mutable wxListItemAttr m_attr;
};
