/*
 * Checks the text the command-line tool prints, both as tables and as JSON, and the lookups that
 * choose what is printed. Nearly all tests share one vault, whose entries are picked to collide in
 * name, group or letter case and to cover protected, shared, note and application entries. Since
 * the tests address entries by position, a new one belongs at the end, and the expected counts
 * must follow. The same rules on hidden passwords are tried in both formats.
 */
#include "cli/CliOutput.h"

#include <gtest/gtest.h>

namespace
{
// An application passes an empty id here and brings its own appaid among the extra attributes.
Account Entry(const wxString& id, const wxString& group, const wxString& name,
              std::initializer_list<Attributes::Initial> more = {})
{
    Account account;
    account.m_attributes = Attributes(more);
    account.m_attributes.Set("aid", id);
    account.m_attributes.Set("group", group);
    account.m_attributes.Set("name", name);
    return account;
}

// All passwords start with "pw-", so one search finds any of them in a listing. Mailbox and
// mailbox differ in case alone, and Twin stands in two groups, which the lookup test needs. The
// entry named Shared in the group Shared is the folder's placeholder, not a login.
Vault Sample()
{
    Vault vault;
    vault.m_accounts = {
        Entry("1", "Mail", "Mailbox",
              {{"username", "me"}, {"password", "pw-mail"}, {"url", "https://m/"}, {"fav", "1"}}),
        Entry("2", "Bank", "Bank",
              {{"username", "acct"},
               {"password", "pw-bank"},
               {"pwprotect", "1"},
               {"extra", "pin 1234\nsecond line"}}),
        Entry("3", "Shared", "Shared thing",
              {{"username", "team"}, {"password", "pw-shared"}, {"sharedfromaid", "1"}}),
        Entry("4", "Shared", "Shared", {{"url", "http://group"}}),
        Entry("5", "Mail", "mailbox", {{"sn", "1"}, {"url", "http://sn"}, {"extra", "a note"}}),
        Entry("6", "Mail", "Twin", {}),
        Entry("7", "Bank", "Twin", {}),
    };
    Account application = Entry("", "Bank", "Tool", {{"appaid", "900"}, {"appname", "tool.exe"}});
    application.m_application = true;
    vault.m_accounts.push_back(application);
    return vault;
}
} // namespace

TEST(CliOutput, JsonStringEscapesWhatJsonRequires)
{
    EXPECT_EQ(JsonString("plain"), "\"plain\"");
    // The slash stays as it is; JSON allows escaping it but does not require it.
    EXPECT_EQ(JsonString("q\"b\\s/"), "\"q\\\"b\\\\s/\"");
    // The literal is split because a hexadecimal escape takes in all hex digits that follow, and
    // the letter e would become part of it.
    EXPECT_EQ(JsonString("a\nb\rc\td\x01"
                         "e\x7f"),
              "\"a\\nb\\rc\\td\\u0001e\\u007f\"");
    EXPECT_EQ(JsonString(wxString::FromUTF8("\xc3\xa4\xe2\x82\xac")),
              wxString::FromUTF8("\"\xc3\xa4\xe2\x82\xac\""));
}

TEST(CliOutput, CellsAndTables)
{
    // A line break or tab would upset the table, so each turns into a blank; other control
    // characters become question marks.
    EXPECT_EQ(PlainCell("a\nb\tc\x1b[0m"), "a b c?[0m");
    // A column is as wide as its longest cell plus two blanks: "long" makes the first one six
    // wide. The empty last cell leaves no trailing blanks.
    EXPECT_EQ(AlignedTable({{"A", "BB", "C"}, {"long", "x", ""}}), "A     BB  C\nlong  x\n");
}

TEST(CliOutput, GroupsAreTheWindowsGroupRowsWithoutSearchResults)
{
    const std::vector<GroupCount> groups = VaultGroups(Sample());
    std::vector<wxString> names;
    for (const GroupCount& group : groups)
        names.push_back(group.m_name);
    EXPECT_EQ(names, (std::vector<wxString>{"Bank", "Mail", "Shared", "All", "Favorites", "Applications",
                                            "Secure Notes", "Generated Passwords", "Never Autofill"}));
    // Two sites and the application are in Bank. The application also counts in All, which makes
    // eight with the seven other entries.
    EXPECT_EQ(groups[0].m_count, 3);
    EXPECT_EQ(groups[2].m_count, 2); // the window counts the folder's placeholder too
    EXPECT_FALSE(groups[2].m_view);
    EXPECT_TRUE(groups[3].m_view);
    EXPECT_EQ(groups[3].m_count, 8);
    EXPECT_EQ(FormatGroups({{"A\"b", 2, false}, {"All", 3, true}}, true),
              "{\"groups\":[{\"name\":\"A\\\"b\",\"count\":2,\"view\":false},"
              "{\"name\":\"All\",\"count\":3,\"view\":true}]}\n");
    // In the table form a blank line separates the real groups from the views, where JSON has the
    // view flag.
    EXPECT_EQ(FormatGroups({{"A", 2, false}, {"All", 3, true}}, false),
              "GROUP  COUNT\nA      2\n\nAll    3\n");
}

TEST(CliOutput, GroupRowsByNameOrView)
{
    const Vault vault = Sample();
    wxString row;
    EXPECT_TRUE(FindGroupRow(vault, "Mail", row));
    EXPECT_EQ(row, "Mail");
    EXPECT_TRUE(FindGroupRow(vault, "secure notes", row));
    // A view is found in any letter case and comes back as the row text, including its trailing
    // blank. A real group must match exactly, which is why "mail" fails below.
    EXPECT_EQ(row, "Secure Notes ");
    EXPECT_FALSE(FindGroupRow(vault, "mail", row));
    EXPECT_FALSE(FindGroupRow(vault, "Search Results", row));
}

TEST(CliOutput, EntryListsNeverHoldPasswords)
{
    const Vault vault = Sample();
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < vault.m_accounts.size(); ++i)
        all.push_back(i);
    const std::vector<std::size_t> shown = ShownEntries(vault, all);
    // The one entry left out is the placeholder of the shared folder, so seven of eight remain.
    EXPECT_EQ(shown.size(), vault.m_accounts.size() - 1);
    for (bool json : {false, true})
    {
        const wxString text = FormatEntries(vault, shown, json);
        EXPECT_EQ(text.Find("pw-"), wxNOT_FOUND) << text;
        // An application has no aid, so its appaid has to appear in the listing.
        EXPECT_NE(text.Find("900"), wxNOT_FOUND);
        EXPECT_NE(text.Find("tool.exe"), wxNOT_FOUND);
    }
    EXPECT_EQ(FormatEntries(vault, {0}, true),
              "{\"entries\":[{\"id\":\"1\",\"type\":\"site\",\"group\":\"Mail\",\"name\":\"Mailbox\","
              "\"username\":\"me\",\"url\":\"https://m/\"}]}\n");
}

TEST(CliOutput, FindEntryByIdThenNameThenNameInAnyCase)
{
    const Vault vault = Sample();
    struct Case
    {
        wxString text;
        FindOutcome outcome;
        std::size_t index;
    };
    // An exact name beats one that differs in case: Mailbox gives index 0 and mailbox index 4.
    // BANK has no exact match, so the search ignoring case finds index 1. Twin fits two entries
    // and is reported as ambiguous. Shared fits only the placeholder, which does not count as an
    // entry.
    const std::vector<Case> cases = {
        {"3", FindOutcome::Found, 2},         {"900", FindOutcome::Found, 7},
        {"Mailbox", FindOutcome::Found, 0},   {"mailbox", FindOutcome::Found, 4},
        {"BANK", FindOutcome::Found, 1},      {"Twin", FindOutcome::Several, 0},
        {"Shared", FindOutcome::NotFound, 0}, {"nothing", FindOutcome::NotFound, 0},
    };
    for (const Case& test : cases)
    {
        // A value outside the vault, so an index that was not filled in cannot pass for a match.
        std::size_t index = 99;
        EXPECT_EQ(FindEntry(vault, test.text, index), test.outcome) << test.text;
        if (test.outcome == FindOutcome::Found)
        {
            EXPECT_EQ(index, test.index) << test.text;
        }
    }
}

TEST(CliOutput, ShowRevealsOnlyWhatMayBeRevealed)
{
    const Vault vault = Sample();
    const Account& mail = vault.m_accounts[0];
    const Account& bank = vault.m_accounts[1];
    const Account& shared = vault.m_accounts[2];

    for (bool json : {false, true})
    {
        EXPECT_EQ(FormatEntry(mail, false, json).Find("pw-mail"), wxNOT_FOUND);
        EXPECT_NE(FormatEntry(mail, true, json).Find("pw-mail"), wxNOT_FOUND);
        // A protected entry's notes stay hidden with its password, as in the notes pane.
        EXPECT_EQ(FormatEntry(bank, false, json).Find("pin 1234"), wxNOT_FOUND);
        EXPECT_NE(FormatEntry(bank, true, json).Find("pin 1234"), wxNOT_FOUND);
        // A password shared by someone else stays hidden even when revealing is asked for;
        // RevealRefused lets the caller say so.
        EXPECT_EQ(FormatEntry(shared, true, json).Find("pw-shared"), wxNOT_FOUND);
    }
    EXPECT_TRUE(RevealRefused(shared, true));
    EXPECT_FALSE(RevealRefused(shared, false));
    EXPECT_FALSE(RevealRefused(mail, true));
    // JSON gives null for a hidden password, so a program cannot mistake the asterisks of the text
    // form for the real value.
    EXPECT_NE(FormatEntry(mail, false, true).Find("\"password\":null"), wxNOT_FOUND);
    EXPECT_NE(FormatEntry(mail, false, false).Find("Password: ********\n"), wxNOT_FOUND);
    // Further lines of a note are indented by ten blanks, which puts them under the first one.
    EXPECT_NE(FormatEntry(bank, true, false).Find("Notes:    pin 1234\n          second line\n"),
              wxNOT_FOUND);
}
