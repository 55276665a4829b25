#pragma once

#include "vault/ListModel.h"

#include <vector>

#include <wx/intl.h>
#include <wx/string.h>

// The columns of the main window's three lists, each written once: heading, alignment, width,
// growth, the cell (and image) a row shows in it and the key it sorts by. The list controls, the
// sort and the width rules all read these tables; nothing here knows a control.

enum class GroupColumnId
{
    Group,
    Total,
};

enum class SiteColumnId
{
    Group,
    Name,
    Username,
    Password,
    Url,
    Modified,
};

enum class DetailColumnId
{
    Name,
    Value,
};

enum class ColumnAlign
{
    Left,
    Right,
};

// The width of a column that is as wide as its heading and its widest cell.
inline constexpr int AutomaticWidth = -1;

// What a cell depends on besides its row.
struct CellOptions
{
    bool m_revealed = false; // the Reveal Passwords tool is pressed
};

template <class Row, class Id> struct ListColumn
{
    Id m_id;
    const char* m_heading; // the untranslated text; HeadingText translates it
    ColumnAlign m_align;
    int m_width;  // pixels at the start, or AutomaticWidth
    bool m_grows; // takes a share of the width the list has to spare
    wxString (*m_cell)(const Row& row, const CellOptions& options);
    // The name of the row's image in this column ("" the list's default image); nullptr: none.
    wxString (*m_image)(const Row& row);
    // The sort key: a text (compared as CompareText does) or, where that is nullptr, a number.
    wxString (*m_sortText)(const Row& row);
    long long (*m_sortNumber)(const Row& row);
};

// One list's columns in the order shown, and the column every refill sorts by.
template <class Row, class Id> struct ListColumns
{
    using Column = ListColumn<Row, Id>;

    std::vector<Column> m_columns;
    Id m_defaultSort;

    int Count() const { return static_cast<int>(m_columns.size()); }
    // The column at a position, nullptr outside the columns.
    const Column* At(int position) const
    {
        return position >= 0 && position < Count() ? &m_columns[static_cast<std::size_t>(position)] : nullptr;
    }
    // The position of a column, -1 when the list has none such.
    int Position(Id id) const
    {
        for (int position = 0; position < Count(); ++position)
            if (m_columns[static_cast<std::size_t>(position)].m_id == id)
                return position;
        return -1;
    }
    int DefaultSortPosition() const { return Position(m_defaultSort); }
    // A column's heading as shown, translated; empty when the list has none such.
    wxString Heading(Id id) const
    {
        const Column* column = At(Position(id));
        return column != nullptr ? wxGetTranslation(column->m_heading) : wxString();
    }
    std::vector<int> Widths() const
    {
        std::vector<int> widths;
        for (const Column& column : m_columns)
            widths.push_back(column.m_width);
        return widths;
    }
    std::vector<bool> Growing() const
    {
        std::vector<bool> growing;
        for (const Column& column : m_columns)
            growing.push_back(column.m_grows);
        return growing;
    }
};

using GroupColumns = ListColumns<GroupRowData, GroupColumnId>;
using SiteColumns = ListColumns<SiteRowData, SiteColumnId>;
using DetailColumns = ListColumns<DetailRowData, DetailColumnId>;

const GroupColumns& GroupListColumns();
const SiteColumns& SiteListColumns();
const DetailColumns& DetailListColumns();

// A column's heading as shown, translated.
template <class Row, class Id> wxString HeadingText(const ListColumn<Row, Id>& column)
{
    return wxGetTranslation(column.m_heading);
}

// The comparisons by column position: negative, zero or positive, already multiplied by `direction`
// (+1, -1). A position outside the list's columns is reported as a failed check and compares equal.
// Built-in group views stay on top in their order whatever the column.
int CompareGroupRows(const GroupRowData& a, const GroupRowData& b, int column, int direction);
int CompareSiteRows(const SiteRowData& a, const SiteRowData& b, int column, int direction);
int CompareDetailRows(const DetailRowData& a, const DetailRowData& b, int column, int direction);

// Orders site rows as CompareSiteRows does (stable for equal rows), with each row's key computed once.
void SortSiteRows(std::vector<SiteRowData>& rows, int column, int direction);
