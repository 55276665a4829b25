#include "session/ListColumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// What one column must be: its place, heading, geometry, the cells of the sample rows and the order
// of those rows (by index) when sorted ascending by it.
template <class Id> struct Expected
{
    Id m_id;
    const char* m_heading;
    ColumnAlign m_align;
    int m_width;
    bool m_grows;
    bool m_image;
    std::vector<wxString> m_cells;
    std::vector<std::size_t> m_ascending;
};

// Checks a whole table against the expectations, position by position: the table alone decides the
// headings, their order, the cells and the sort. `compare` is the list's comparison by position.
template <class Row, class Id, class Compare>
void ExpectColumns(const ListColumns<Row, Id>& columns, const std::vector<Row>& rows,
                   const std::vector<Expected<Id>>& expected, Compare compare,
                   const CellOptions& options = {})
{
    ASSERT_EQ(columns.Count(), static_cast<int>(expected.size()));
    for (int position = 0; position < columns.Count(); ++position)
    {
        const auto& column = *columns.At(position);
        const Expected<Id>& want = expected[static_cast<std::size_t>(position)];
        SCOPED_TRACE(want.m_heading);
        EXPECT_EQ(column.m_id, want.m_id);
        EXPECT_EQ(columns.Position(want.m_id), position);
        EXPECT_EQ(HeadingText(column), want.m_heading);
        EXPECT_EQ(columns.Heading(want.m_id), want.m_heading);
        EXPECT_EQ(column.m_align, want.m_align);
        EXPECT_EQ(column.m_width, want.m_width);
        EXPECT_EQ(column.m_grows, want.m_grows);
        EXPECT_EQ(column.m_image != nullptr, want.m_image);
        // Exactly one sort key.
        EXPECT_NE(column.m_sortText == nullptr, column.m_sortNumber == nullptr);

        std::vector<wxString> cells;
        for (const Row& row : rows)
            cells.push_back(column.m_cell(row, options));
        EXPECT_EQ(cells, want.m_cells);

        for (int direction : {1, -1})
        {
            std::vector<std::size_t> order(rows.size());
            for (std::size_t index = 0; index < order.size(); ++index)
                order[index] = index;
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b)
                             { return compare(rows[a], rows[b], position, direction) < 0; });
            std::vector<std::size_t> expectedOrder = want.m_ascending;
            if (direction < 0)
                std::reverse(expectedOrder.begin(), expectedOrder.end());
            EXPECT_EQ(order, expectedOrder) << "direction " << direction;
        }
    }
}

Account Site(const char* group, const char* name, const char* user, const char* password, const char* url,
             const char* lastTouch)
{
    Account account;
    account.m_attributes = {{"group", group},       {"name", name}, {"username", user},
                            {"password", password}, {"url", url},   {"last_touch", lastTouch}};
    return account;
}

TEST(ListColumns, SiteTableDrivesHeadingsCellsAndSort)
{
    Account apple = Site("Work", "apple", "x", "Zebra", "https://b.example", "0");
    Account pie = Site("Banking", "APPLE PIE", "Y", "alpha", "http://sn", "1700000000");
    Account tool = Site("Home", "Banana", "", "", "", "5");
    tool.m_application = true;
    tool.m_attributes.Set("appname", "a.exe");
    const std::vector<SiteRowData> rows = {MakeSiteRow(apple), MakeSiteRow(pie), MakeSiteRow(tool)};
    const wxString modified = ModifiedText(1700000000), five = ModifiedText(5);

    const std::vector<Expected<SiteColumnId>> masked = {
        {SiteColumnId::Group,
         "Group",
         ColumnAlign::Left,
         130,
         false,
         true,
         {"Work", "Banking", "Home"},
         {1, 2, 0}},
        {SiteColumnId::Name,
         "Name",
         ColumnAlign::Left,
         130,
         true,
         false,
         {"apple", "APPLE PIE", "Banana"},
         {0, 1, 2}},
        {SiteColumnId::Username, "Username", ColumnAlign::Left, 100, false, false, {"x", "Y", ""}, {2, 0, 1}},
        // The real passwords decide the order while the cells are masked.
        {SiteColumnId::Password,
         "Password",
         ColumnAlign::Left,
         100,
         false,
         false,
         {"********", "********", ""},
         {2, 1, 0}},
        // A secure note shows no URL but sorts by its marker; an application by its name.
        {SiteColumnId::Url,
         "URL",
         ColumnAlign::Left,
         150,
         true,
         false,
         {"https://b.example", "", "a.exe"},
         {2, 1, 0}},
        {SiteColumnId::Modified,
         "Modified",
         ColumnAlign::Left,
         110,
         false,
         false,
         {"Never", modified, five},
         {0, 2, 1}},
    };
    ExpectColumns(SiteListColumns(), rows, masked, CompareSiteRows);
    EXPECT_EQ(SiteListColumns().DefaultSortPosition(), 1);

    std::vector<Expected<SiteColumnId>> revealed = masked;
    revealed[3].m_cells = {"Zebra", "alpha", ""};
    ExpectColumns(SiteListColumns(), rows, revealed, CompareSiteRows, CellOptions{true});

    // The site list's sort orders as the comparison for every column.
    for (int column = 0; column < SiteListColumns().Count(); ++column)
    {
        std::vector<SiteRowData> sorted = rows;
        SortSiteRows(sorted, column, 1);
        std::vector<const Account*> order;
        for (const SiteRowData& row : sorted)
            order.push_back(row.m_account);
        std::vector<const Account*> expected;
        for (std::size_t index : masked[static_cast<std::size_t>(column)].m_ascending)
            expected.push_back(rows[index].m_account);
        EXPECT_EQ(order, expected) << column;
    }
}

TEST(ListColumns, GroupTableDrivesHeadingsCellsAndSort)
{
    const std::vector<GroupRowData> rows = {
        {"work", 4, false, 0}, {"Banking", 9, false, 1}, {"email", 2, false, 2}};
    const std::vector<Expected<GroupColumnId>> expected = {
        {GroupColumnId::Group,
         "Group",
         ColumnAlign::Left,
         130,
         false,
         true,
         {"work", "Banking", "email"},
         {1, 2, 0}},
        {GroupColumnId::Total, "Total", ColumnAlign::Right, 65, false, false, {"4", "9", "2"}, {2, 0, 1}},
    };
    ExpectColumns(GroupListColumns(), rows, expected, CompareGroupRows);
    EXPECT_EQ(GroupListColumns().DefaultSortPosition(), 0);
    // A group row names its own image.
    GroupRowData favorites{"Favorites", 5, true, 3, "fav"};
    EXPECT_EQ(GroupListColumns().At(0)->m_image(favorites), "fav");
}

TEST(ListColumns, DetailTableDrivesHeadingsCellsAndSort)
{
    const std::vector<DetailRowData> rows = {{Account(), "Favorite", "No"}, {Account(), "Autofill", "Never"}};
    const std::vector<Expected<DetailColumnId>> expected = {
        {DetailColumnId::Name,
         "Name",
         ColumnAlign::Left,
         AutomaticWidth,
         false,
         true,
         {"Favorite", "Autofill"},
         {1, 0}},
        {DetailColumnId::Value,
         "Value",
         ColumnAlign::Left,
         AutomaticWidth,
         false,
         false,
         {"No", "Never"},
         {1, 0}},
    };
    ExpectColumns(DetailListColumns(), rows, expected, CompareDetailRows);
    EXPECT_EQ(DetailListColumns().DefaultSortPosition(), 0);
}
} // namespace
