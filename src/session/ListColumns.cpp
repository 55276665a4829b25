#include "session/ListColumns.h"

#include "ground/Diagnostics.h"
#include "vault/SecretText.h"

#include <algorithm>
#include <string>
#include <utility>

namespace
{
wxString DefaultImage(const auto&)
{
    return wxString();
}

// A cell that shows the sort text as it is.
template <class Row, wxString (*Text)(const Row&)> wxString TextCell(const Row& row, const CellOptions&)
{
    return Text(row);
}

// ---- the group list

wxString GroupName(const GroupRowData& row)
{
    return row.m_name;
}

wxString GroupImage(const GroupRowData& row)
{
    return row.m_image;
}

wxString GroupCountCell(const GroupRowData& row, const CellOptions&)
{
    return wxString::Format("%ld", row.m_count);
}

long long GroupCount(const GroupRowData& row)
{
    return row.m_count;
}

// ---- the site list

wxString SiteGroup(const SiteRowData& row)
{
    return row.m_account->m_attributes.GetText(KnownAttribute::Group);
}

wxString SiteName(const SiteRowData& row)
{
    return row.m_account->m_attributes.GetText(KnownAttribute::Name);
}

wxString SiteUsername(const SiteRowData& row)
{
    return TextFromUtf8(GetAccountUsername(*row.m_account));
}

// The real password, also while the column shows it masked.
wxString SitePassword(const SiteRowData& row)
{
    return TextFromUtf8(GetAccountPassword(*row.m_account));
}

wxString SitePasswordCell(const SiteRowData& row, const CellOptions& options)
{
    return PasswordCellText(*row.m_account, options.m_revealed);
}

wxString SiteUrl(const SiteRowData& row)
{
    return TextFromUtf8(AccountUrl(*row.m_account));
}

wxString SiteUrlCell(const SiteRowData& row, const CellOptions&)
{
    return UrlCellText(*row.m_account);
}

wxString SiteModifiedCell(const SiteRowData& row, const CellOptions&)
{
    return ModifiedText(row.m_modified);
}

long long SiteModified(const SiteRowData& row)
{
    return row.m_modified;
}

// ---- the detail list

wxString DetailName(const DetailRowData& row)
{
    return row.m_name;
}

wxString DetailValue(const DetailRowData& row)
{
    return row.m_value;
}

template <typename Number> int CompareNumbers(Number a, Number b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

template <class Row, class Id>
int CompareByColumn(const ListColumn<Row, Id>& column, const Row& a, const Row& b)
{
    if (column.m_sortText != nullptr)
        return CompareText(column.m_sortText(a), column.m_sortText(b));
    return CompareNumbers(column.m_sortNumber(a), column.m_sortNumber(b));
}

template <class Row, class Id>
int CompareAt(const ListColumns<Row, Id>& columns, const Row& a, const Row& b, int position, int direction,
              const char* check)
{
    const ListColumn<Row, Id>* column = columns.At(position);
    if (column == nullptr)
    {
        Error(false, wxString::Format("%s invalid col=%d", check, position));
        return 0;
    }
    return CompareByColumn(*column, a, b) * direction;
}
} // namespace

const GroupColumns& GroupListColumns()
{
    static const GroupColumns columns{
        {
            {GroupColumnId::Group, wxTRANSLATE("Group"), ColumnAlign::Left, 130, false,
             TextCell<GroupRowData, GroupName>, GroupImage, GroupName, nullptr},
            {GroupColumnId::Total, wxTRANSLATE("Total"), ColumnAlign::Right, 65, false, GroupCountCell,
             nullptr, nullptr, GroupCount},
        },
        GroupColumnId::Group,
    };
    return columns;
}

const SiteColumns& SiteListColumns()
{
    static const SiteColumns columns{
        {
            {SiteColumnId::Group, wxTRANSLATE("Group"), ColumnAlign::Left, 130, false,
             TextCell<SiteRowData, SiteGroup>, DefaultImage<SiteRowData>, SiteGroup, nullptr},
            {SiteColumnId::Name, wxTRANSLATE("Name"), ColumnAlign::Left, 130, true,
             TextCell<SiteRowData, SiteName>, nullptr, SiteName, nullptr},
            {SiteColumnId::Username, wxTRANSLATE("Username"), ColumnAlign::Left, 100, false,
             TextCell<SiteRowData, SiteUsername>, nullptr, SiteUsername, nullptr},
            {SiteColumnId::Password, wxTRANSLATE("Password"), ColumnAlign::Left, 100, false, SitePasswordCell,
             nullptr, SitePassword, nullptr},
            {SiteColumnId::Url, wxTRANSLATE("URL"), ColumnAlign::Left, 150, true, SiteUrlCell, nullptr,
             SiteUrl, nullptr},
            {SiteColumnId::Modified, wxTRANSLATE("Modified"), ColumnAlign::Left, 110, false, SiteModifiedCell,
             nullptr, nullptr, SiteModified},
        },
        SiteColumnId::Name,
    };
    return columns;
}

const DetailColumns& DetailListColumns()
{
    static const DetailColumns columns{
        {
            {DetailColumnId::Name, wxTRANSLATE("Name"), ColumnAlign::Left, AutomaticWidth, false,
             TextCell<DetailRowData, DetailName>, DefaultImage<DetailRowData>, DetailName, nullptr},
            {DetailColumnId::Value, wxTRANSLATE("Value"), ColumnAlign::Left, AutomaticWidth, false,
             TextCell<DetailRowData, DetailValue>, nullptr, DetailValue, nullptr},
        },
        DetailColumnId::Name,
    };
    return columns;
}

int CompareGroupRows(const GroupRowData& a, const GroupRowData& b, int column, int direction)
{
    if (a.m_special && b.m_special)
        return a.m_order < b.m_order ? 1 : -1;
    if (a.m_special != b.m_special)
        return a.m_special ? -1 : 1;
    return CompareAt(GroupListColumns(), a, b, column, direction, "SortListGroup");
}

int CompareSiteRows(const SiteRowData& a, const SiteRowData& b, int column, int direction)
{
    return CompareAt(SiteListColumns(), a, b, column, direction, "SortListSite");
}

int CompareDetailRows(const DetailRowData& a, const DetailRowData& b, int column, int direction)
{
    return CompareAt(DetailListColumns(), a, b, column, direction, "SortListDetail");
}

void SortSiteRows(std::vector<SiteRowData>& rows, int column, int direction)
{
    const SiteColumns::Column* sorted = SiteListColumns().At(column);
    if (sorted == nullptr)
    {
        Error(false, wxString::Format("SortListSite invalid col=%d", column));
        return;
    }
    if (sorted->m_sortText == nullptr)
    {
        std::stable_sort(
            rows.begin(), rows.end(),
            [sorted, direction](const SiteRowData& a, const SiteRowData& b)
            { return CompareNumbers(sorted->m_sortNumber(a), sorted->m_sortNumber(b)) * direction < 0; });
        return;
    }
    // Lower-casing each key once and comparing code points orders exactly as CompareText does.
    std::vector<std::pair<std::wstring, std::size_t>> keys(rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index)
    {
        std::wstring key = sorted->m_sortText(rows[index]).ToStdWstring();
        for (wchar_t& character : key)
            character = static_cast<wchar_t>(wxTolower(character));
        keys[index] = {std::move(key), index};
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [direction](const auto& a, const auto& b)
                     {
                         int result = a.first.compare(b.first);
                         return (result < 0 ? -1 : (result > 0 ? 1 : 0)) * direction < 0;
                     });
    std::vector<SiteRowData> ordered;
    ordered.reserve(rows.size());
    for (const auto& key : keys)
        ordered.push_back(rows[key.second]);
    rows.swap(ordered);
}
