/*
 * Checks how a vault is turned into what the main list shows: group rows with counts, the entries
 * behind the selected groups, cell texts, dates and details. Most group tests use one small sample
 * vault and name its entries by index, so the order of that sample is part of the expectations.
 * The date test changes the process-wide time zone and must put it back before it ends.
 */
#include "vault/ListModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace
{
// Group and name are set after the extra attributes, so that the two arguments decide them.
Account Entry(const wxString& group, const wxString& name,
              std::initializer_list<Attributes::Initial> more = {})
{
    Account account;
    account.m_attributes = Attributes(more);
    account.m_attributes.Set("group", group);
    account.m_attributes.Set("name", name);
    return account;
}

// Its "appname" is the name with ".exe" added, so "tool" gives "tool.exe" in the URL cell.
Account Application(const wxString& group, const wxString& name)
{
    Account account = Entry(group, name, {{"appname", name + ".exe"}});
    account.m_application = true;
    return account;
}

std::vector<wxString> Names(const std::vector<GroupLine>& lines)
{
    std::vector<wxString> names;
    for (const GroupLine& line : lines)
        names.push_back(line.m_name);
    return names;
}

// Holds one entry or more for each view, with near misses on purpose: "Mail" and "mail" are
// different groups, and a "fav" of "yes" does not make a favorite.
Vault Sample(bool withApplication)
{
    Vault vault;
    vault.m_accounts = {
        Entry("Mail", "a", {{"fav", "1"}}),
        Entry("Bank", "b", {{"genpw", "1"}, {"never_autofill", "1"}}),
        Entry("Mail", "c", {{"fav", "yes"}}),
        Entry("(none)", "note", {{"sn", "1"}, {"url", "http://sn"}}),
        Entry("Folder", "Folder", {{"url", "http://group"}}),
        Entry("mail", "d", {{"autologin", "1"}}),
    };
    // Added last, so the indices 0 to 5 mean the same entries with and without the application,
    // which gets 6.
    if (withApplication)
        vault.m_accounts.push_back(Application("Bank", "tool"));
    return vault;
}

TEST(GroupLines, VaultGroupsByNameThenBuiltInViewsLastToFirst)
{
    // The order depends on case: "(none)" comes before the capitals, and "Mail" before "mail".
    std::vector<GroupLine> lines = GroupLines(Sample(false));
    EXPECT_EQ(Names(lines), (std::vector<wxString>{"(none)", "Bank", "Folder", "Mail", "mail",
                                                   "Search Results", "Never Autofill", "Generated Passwords",
                                                   "Secure Notes ", "Favorites", "All"}));
    // Search Results counts all 6 entries, like All, while Favorites counts 1, because only a
    // "fav" of "1" qualifies.
    std::vector<long> counts;
    std::vector<wxString> images;
    std::vector<bool> special;
    for (const GroupLine& line : lines)
    {
        counts.push_back(line.m_count);
        images.push_back(line.m_image);
        special.push_back(line.m_special);
    }
    // The placeholder record counts in its group and in All.
    EXPECT_EQ(counts, (std::vector<long>{1, 1, 1, 2, 1, 6, 1, 1, 1, 1, 6}));
    EXPECT_EQ(images, (std::vector<wxString>{"", "", "", "", "", "ser", "nev", "gen", "sec", "fav", "all"}));
    EXPECT_EQ(special,
              (std::vector<bool>{false, false, false, false, false, true, true, true, true, true, true}));
}

TEST(GroupLines, ApplicationsRowOnlyWithApplicationsBetweenSecureNotesAndFavorites)
{
    std::vector<GroupLine> lines = GroupLines(Sample(true));
    std::vector<wxString> names = Names(lines);
    // Five groups and seven built-in rows. The size must hold before the last three names and
    // index 9 are used.
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(std::vector<wxString>(names.end() - 3, names.end()),
              (std::vector<wxString>{"Applications ", "Favorites", "All"}));
    // Third from the end of 12 rows is index 9, the Applications row.
    EXPECT_EQ(lines[9].m_count, 1);
    EXPECT_EQ(lines[9].m_image, "app");
    EXPECT_EQ(lines[1].m_count, 2) << "Bank counts the application";
}

TEST(GroupLines, CountsTextOfTwelveEntriesInThreeGroups)
{
    Vault vault;
    // index % 3 gives g0, g1 and g2 in turn, four entries each.
    for (int index = 0; index < 12; ++index)
        vault.m_accounts.push_back(Entry(wxString::Format("g%d", index % 3), "x"));
    EXPECT_EQ(CountGroupNames(vault), 3u);
    EXPECT_EQ(CountsText(CountGroupNames(vault), vault.m_accounts.size()), "3 groups / 12 items");
    // The application lies in Bank, which is already counted, so it adds no sixth group.
    EXPECT_EQ(CountGroupNames(Sample(true)), 5u);
}

TEST(AccountsForGroups, EachMatchingEntryOnceInVaultOrder)
{
    Vault vault = Sample(true);
    struct Case
    {
        std::vector<wxString> names;
        std::vector<std::size_t> shown;
    };
    // The result follows the vault, not the order of the names, and an entry in two chosen groups
    // appears once: Favorites and Mail both contain entry 0. Built-in names must match to the
    // letter, so "Secure Notes" without its final space is taken as an ordinary group and finds
    // nothing. "Always Autologin" is understood although GroupLines gives no such row for this
    // vault.
    const Case cases[] = {
        {{"All"}, {0, 1, 2, 3, 4, 5, 6}},
        {{"Favorites"}, {0}},
        {{"Favorites", "Mail"}, {0, 2}},
        {{"Mail", "Favorites", "All"}, {0, 1, 2, 3, 4, 5, 6}},
        {{"mail"}, {5}},
        {{"Secure Notes "}, {3}},
        {{"Secure Notes"}, {}},
        {{"Applications "}, {6}},
        {{"Generated Passwords", "Never Autofill"}, {1}},
        {{"Always Autologin"}, {5}},
        {{"Folder"}, {4}},
        {{}, {}},
        {{"Nothing"}, {}},
    };
    for (const Case& test : cases)
    {
        // Joins the names so that a failure shows which selection it belongs to.
        wxString label;
        for (const wxString& name : test.names)
            label += "[" + name + "]";
        EXPECT_EQ(AccountsForGroups(vault, test.names), test.shown) << label;
    }
}

TEST(SiteCells, PasswordMaskUrlAndPlaceholder)
{
    struct Case
    {
        wxString password;
        wxString sharedFrom;
        bool revealed;
        wxString shown;
    };
    // The mask has eight stars for a six-letter password, so it does not give away the length. A
    // "sharedfromaid" of "0" means not shared; "12" masks even a revealed password and even an
    // empty one, whereas an empty unshared password leaves the cell blank.
    const Case cases[] = {
        {"secret", "", false, "********"}, {"secret", "", true, "secret"},     {"", "", false, ""},
        {"secret", "0", true, "secret"},   {"secret", "12", true, "********"}, {"", "12", false, "********"},
    };
    for (const Case& test : cases)
    {
        Account account = Entry("g", "n", {{"password", test.password}, {"sharedfromaid", test.sharedFrom}});
        EXPECT_EQ(PasswordCellText(account, test.revealed), test.shown)
            << test.password << "/" << test.sharedFrom << "/" << test.revealed;
    }

    EXPECT_EQ(UrlCellText(Entry("g", "n", {{"url", "http://sn"}})), "");
    EXPECT_EQ(AccountUrl(Entry("g", "n", {{"url", "http://sn"}})), "http://sn");
    EXPECT_EQ(UrlCellText(Entry("g", "n", {{"url", "https://x.example"}})), "https://x.example");
    EXPECT_EQ(UrlCellText(Application("g", "tool")), "tool.exe");
    EXPECT_TRUE(IsGroupPlaceholder(Entry("g", "g", {{"url", "http://group"}})));
    // The marker is compared exactly: one slash more makes it an ordinary address.
    EXPECT_FALSE(IsGroupPlaceholder(Entry("g", "g", {{"url", "http://group/"}})));
}

TEST(SiteCells, ApplicationCredentialsComeFromItsFields)
{
    // The credentials come from the field group by "type". The password field is listed first, so
    // taking fields by position would swap the two.
    Account application = Application("g", "tool");
    FieldGroup login;
    login.m_fields = {{{"type", "password"}, {"value", "pw"}}, {{"type", "text"}, {"value", "me"}}};
    application.m_fieldGroups.push_back(login);
    EXPECT_EQ(GetAccountUsername(application), "me");
    EXPECT_EQ(PasswordCellText(application, true), "pw");
}

TEST(ModifiedTime, SecondsFromLastTouch)
{
    // The whole text must be a number: "12x" gives 0, not 12. A minus sign is accepted.
    const std::pair<wxString, long long> cases[] = {
        {"", 0}, {"0", 0}, {"abc", 0}, {"12x", 0}, {"1700000000", 1700000000}, {"-3", -3},
    };
    for (const auto& [text, seconds] : cases)
    {
        EXPECT_EQ(ModifiedSeconds(text.utf8_string()), seconds) << text;
        // The row built for the list must carry the same value as the direct conversion.
        EXPECT_EQ(MakeSiteRow(Entry("g", "n", {{"last_touch", text}})).m_modified, seconds) << text;
    }
}

TEST(ModifiedTime, LocalDateAndTimeOrNever)
{
    EXPECT_EQ(ModifiedText(0), "Never");
    // The old value is copied into a string, because the pointer from getenv may no longer be
    // valid after setenv.
    const char* zone = std::getenv("TZ");
    std::string saved = zone != nullptr ? zone : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The C locale's "%x %X".
    EXPECT_EQ(ModifiedText(86400 + 3723), "01/02/70 01:02:03");
    // The value above is one day plus 3723 seconds, and 3723 = 3600 + 120 + 3, hence January 2 at
    // 01:02:03. Both texts hold only in UTC.
    EXPECT_EQ(ModifiedText(1700000000), "11/14/23 22:13:20");
    // A variable that was not set is removed again instead of being set to empty, which could mean
    // a different zone. The final tzset makes the C library take up the restored value.
    if (zone != nullptr)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(Details, AutofillThenFavorite)
{
    using Details = std::vector<std::pair<wxString, wxString>>;
    // With neither attribute present, autofill counts as on and favorite as off.
    EXPECT_EQ(AccountDetails(Entry("g", "n")), (Details{{"Autofill", "Always"}, {"Favorite", "No"}}));
    EXPECT_EQ(AccountDetails(Entry("g", "n", {{"fav", "1"}, {"never_autofill", "1"}})),
              (Details{{"Autofill", "Never"}, {"Favorite", "Yes"}}));
    // Only "1" makes a favorite, so "true" still shows "No".
    EXPECT_EQ(AccountDetails(Entry("g", "n", {{"fav", "true"}})),
              (Details{{"Autofill", "Always"}, {"Favorite", "No"}}));
}
} // namespace
