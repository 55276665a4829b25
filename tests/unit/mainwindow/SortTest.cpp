#include "session/ListColumns.h"
#include "vault/ListModel.h"

#include "ground/Diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <random>
#include <string>

namespace
{
// Comparisons promise only the sign of their result, so it is reduced to -1, 0 or 1 before it is
// matched: 7 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// Looks for a part of an entry, not the whole. An entry left by an earlier call would match as
// well, which is why callers reset the buffer first.
bool Reported(const wxString& text)
{
    for (const wxString& entry : Diagnostics::BufferedEntries())
        if (entry.Contains(text))
            return true;
    return false;
}

TEST(CompareText, CaseInsensitiveWithPrefixesFirst)
{
    struct Case
    {
        wxString a, b;
        int sign;
    };
    // The last pair fixes the direction of case folding: '_' lies between 'Z' and 'a' in ASCII, so
    // "a_" comes before "aZ" only if letters are lowered, not raised.
    const Case cases[] = {
        {"apple", "APPLE PIE", -1},
        {"APPLE PIE", "Banana", -1},
        {"apple", "Banana", -1},
        {"Apple", "apple", 0},
        {"", "a", -1},
        {"", "", 0},
        {"b", "A", 1},
        {"a_", "aZ", -1},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(Sign(CompareText(test.a, test.b)), test.sign) << test.a << " / " << test.b;
        // The swapped call must give the opposite sign, since std::sort needs a consistent order;
        // equal texts stay at 0.
        EXPECT_EQ(Sign(CompareText(test.b, test.a)), -test.sign) << test.b << " / " << test.a;
    }
    // Letters beyond ASCII are lower-cased by the user's locale.
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    // Copied into a string because the next setlocale call may overwrite the text the returned
    // pointer refers to.
    std::string saved = previous != nullptr ? previous : "C";
    // Where the system lacks this locale the check is skipped instead of failing.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr)
    {
        EXPECT_EQ(CompareText(wxString::FromUTF8("\xC3\x84rger"), wxString::FromUTF8("\xC3\xA4rger")), 0);
    }
    // The locale belongs to the whole process, so it is put back even when the switch failed;
    // later tests would otherwise compare under another one.
    std::setlocale(LC_CTYPE, saved.c_str());

    std::vector<wxString> names = {"Banana", "APPLE PIE", "apple"};
    std::sort(names.begin(), names.end(),
              [](const wxString& a, const wxString& b) { return CompareText(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<wxString>{"apple", "APPLE PIE", "Banana"}));
}

// The last number of each row counts the order of appending, 0 to 9. The totals 4, 9 and 2 are
// chosen so that sorting the vault's groups by total gives another order than sorting by name. The
// trailing spaces in two names are part of the expected text.
std::vector<GroupRowData> GroupRows()
{
    // Appended as ShowVault appends them: the vault's groups, then the built-in views.
    return {{"work", 4, false, 0},          {"Banking", 9, false, 1},
            {"email", 2, false, 2},         {"Search Results", 15, true, 3},
            {"Never Autofill", 1, true, 4}, {"Generated Passwords", 0, true, 5},
            {"Secure Notes ", 3, true, 6},  {"Applications ", 2, true, 7},
            {"Favorites", 5, true, 8},      {"All", 15, true, 9}};
}

std::vector<wxString> SortedGroupNames(GroupColumnId column, int direction)
{
    std::vector<GroupRowData> rows = GroupRows();
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const GroupRowData& a, const GroupRowData& b)
                     { return CompareGroupRows(a, b, GroupListColumns().Position(column), direction) < 0; });
    std::vector<wxString> names;
    for (const GroupRowData& row : rows)
        names.push_back(row.m_name);
    return names;
}

TEST(CompareGroupRows, BuiltInViewsStayOnTopInTheirOrderForBothDirections)
{
    const std::vector<wxString> top = {"All",           "Favorites",           "Applications ",
                                       "Secure Notes ", "Generated Passwords", "Never Autofill",
                                       "Search Results"};
    auto expect = [&top](std::vector<wxString> rest)
    {
        std::vector<wxString> all = top;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    EXPECT_EQ(SortedGroupNames(GroupColumnId::Group, 1), expect({"Banking", "email", "work"}));
    EXPECT_EQ(SortedGroupNames(GroupColumnId::Group, -1), expect({"work", "email", "Banking"}));
    EXPECT_EQ(SortedGroupNames(GroupColumnId::Total, 1), expect({"email", "work", "Banking"}));
    EXPECT_EQ(SortedGroupNames(GroupColumnId::Total, -1), expect({"Banking", "work", "email"}));
}

TEST(CompareGroupRows, UnknownHeadingIsReportedAndEqual)
{
    Diagnostics::ResetForTests();
    GroupRowData a{"a", 1, false, 0}, b{"b", 2, false, 1};
    EXPECT_EQ(CompareGroupRows(a, b, 5, 1), 0);
    EXPECT_TRUE(Reported("SortListGroup invalid col=5"));
}

// An empty user leaves the attribute out altogether, whereas an empty password or url is stored as
// an empty value. The group is the same for all, which gives the tie that the Group case expects.
Account Site(const wxString& name, const wxString& password, const wxString& url, const wxString& user = "")
{
    Account account;
    account.m_attributes = {{"name", name}, {"password", password}, {"url", url}, {"group", "G"}};
    if (!user.empty())
        account.m_attributes.Set("username", user);
    return account;
}

TEST(CompareSiteRows, ByHeadingWithDirection)
{
    Account apple = Site("apple", "Zebra", "https://b.example", "x");
    Account pie = Site("APPLE PIE", "alpha", "http://sn", "Y");
    Account application = Site("Banana", "", "https://z.example");
    application.m_application = true;
    application.m_attributes.Set("appname", "a.exe");
    SiteRowData a{0, &apple}, b{1700000000, &pie}, c{5, &application};

    struct Case
    {
        SiteColumnId column;
        const SiteRowData* left;
        const SiteRowData* right;
        int sign; // ascending
    };
    const Case cases[] = {
        {SiteColumnId::Name, &a, &b, -1},     {SiteColumnId::Name, &b, &c, -1},
        {SiteColumnId::Password, &b, &a, -1}, {SiteColumnId::Password, &c, &b, -1},
        {SiteColumnId::Url, &c, &a, -1},      {SiteColumnId::Url, &b, &a, -1},
        {SiteColumnId::Modified, &a, &c, -1}, {SiteColumnId::Modified, &c, &b, -1},
        {SiteColumnId::Username, &a, &b, -1}, {SiteColumnId::Username, &c, &a, -1},
        {SiteColumnId::Group, &a, &b, 0},
    };
    for (const Case& test : cases)
    {
        const int column = SiteListColumns().Position(test.column);
        const wxString heading = SiteListColumns().Heading(test.column);
        EXPECT_EQ(Sign(CompareSiteRows(*test.left, *test.right, column, 1)), test.sign) << heading;
        EXPECT_EQ(Sign(CompareSiteRows(*test.left, *test.right, column, -1)), -test.sign) << heading;
    }
    Diagnostics::ResetForTests();
    EXPECT_EQ(CompareSiteRows(a, b, 7, 1), 0);
    EXPECT_TRUE(Reported("SortListSite invalid col=7"));
}

TEST(CompareDetailRows, NameOrValue)
{
    DetailRowData autofill{Account(), "Autofill", "Never"}, favorite{Account(), "Favorite", "yes"};
    const int name = DetailListColumns().Position(DetailColumnId::Name);
    const int value = DetailListColumns().Position(DetailColumnId::Value);
    EXPECT_LT(CompareDetailRows(autofill, favorite, name, 1), 0);
    EXPECT_GT(CompareDetailRows(autofill, favorite, name, -1), 0);
    EXPECT_LT(CompareDetailRows(autofill, favorite, value, 1), 0);
    Diagnostics::ResetForTests();
    EXPECT_EQ(CompareDetailRows(autofill, favorite, 2, 1), 0);
    EXPECT_TRUE(Reported("SortListDetail invalid col=2"));
}

// The site list sorts with values computed once per row; the order must be the comparison's.
TEST(SortSiteRows, OrdersExactlyAsTheComparisonForEveryColumn)
{
    std::mt19937 random(7);
    const wxString pieces[] = {"a", "B", "b", "ab", "AB", "", "z", wxString::FromUTF8("\xC3\xA9"), "0", "_"};
    std::vector<Account> accounts(60);
    for (Account& account : accounts)
    {
        auto text = [&]() { return pieces[random() % 10] + pieces[random() % 10]; };
        account = Site(text(), text(), text(), text());
        account.m_attributes.Set("group", text());
        account.m_attributes.Set("last_touch", wxString::Format("%d", static_cast<int>(random() % 4)));
        if (random() % 5 == 0)
        {
            account.m_application = true;
            account.m_attributes.Set("appname", text());
        }
    }
    std::vector<SiteRowData> rows;
    for (const Account& account : accounts)
        rows.push_back(MakeSiteRow(account));
    for (int column = 0; column < SiteListColumns().Count(); ++column)
        for (int direction : {1, -1})
        {
            std::vector<SiteRowData> expected = rows;
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const SiteRowData& a, const SiteRowData& b)
                             { return CompareSiteRows(a, b, column, direction) < 0; });
            std::vector<SiteRowData> sorted = rows;
            SortSiteRows(sorted, column, direction);
            ASSERT_EQ(sorted.size(), expected.size());
            for (std::size_t index = 0; index < sorted.size(); ++index)
                EXPECT_EQ(sorted[index].m_account, expected[index].m_account)
                    << column << direction << " " << index;
        }
}

// Refills order by ranks computed once per vault; the order must be the Name comparison's.
TEST(SortSiteRowsByRank, OrdersAsTheNameComparisonOverAnySubset)
{
    std::mt19937 random(11);
    const wxString pieces[] = {"a", "B", "b", "ab", "AB", "", "z", "Z", "0", "_"};
    Vault vault;
    for (int index = 0; index < 80; ++index)
        vault.m_accounts.push_back(Site(pieces[random() % 10] + pieces[random() % 10], "", ""));
    std::vector<std::size_t> ranks = NameRanks(vault);
    for (int round = 0; round < 20; ++round)
    {
        std::vector<SiteRowData> rows;
        for (const Account& account : vault.m_accounts)
            if (random() % 3 != 0)
                rows.push_back(MakeSiteRow(account));
        std::shuffle(rows.begin(), rows.end(), random);
        for (int direction : {1, -1})
        {
            std::vector<SiteRowData> expected = rows;
            SortSiteRows(expected, SiteListColumns().Position(SiteColumnId::Name), direction);
            std::vector<SiteRowData> sorted = rows;
            ASSERT_TRUE(SortSiteRowsByRank(sorted, vault, ranks, direction));
            for (std::size_t index = 0; index < sorted.size(); ++index)
                EXPECT_EQ(sorted[index].m_account, expected[index].m_account) << round << " " << direction;
        }
    }
    // A row of another vault is not ranked.
    Account stranger = Site("x", "", "");
    std::vector<SiteRowData> rows = {MakeSiteRow(vault.m_accounts[0]), MakeSiteRow(stranger)};
    EXPECT_FALSE(SortSiteRowsByRank(rows, vault, ranks, 1));
    EXPECT_EQ(rows[1].m_account, &stranger);
}

TEST(SortState, HeaderClicksFlipOnlyTheClickedColumn)
{
    SortState state;
    // Six columns with column 1 as the default, which starts ascending; the others start at -1 so
    // that their first click flips them to ascending.
    state.Reset(6, 1);
    EXPECT_EQ(state.Direction(1), 1);
    for (int column : {0, 2, 3, 4, 5})
        EXPECT_EQ(state.Direction(column), -1);
    EXPECT_EQ(state.Click(1), -1);
    EXPECT_EQ(state.Click(1), 1);
    // Sorting by column 4 also sets column 1 to -1, so the next click on column 1 gives 1 again.
    EXPECT_EQ(state.Click(4), 1);
    EXPECT_EQ(state.Direction(1), -1) << "the default column is descending after another column was sorted";
    EXPECT_EQ(state.Click(4), -1);
    EXPECT_EQ(state.Click(1), 1);
    EXPECT_EQ(state.Direction(4), -1);
    EXPECT_EQ(state.DefaultColumn(), 1);
}
} // namespace
