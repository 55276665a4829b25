// The security report on a small vault with one case of each reason: each entry is found for its
// reason and for no other.
#include "vault/SecurityReport.h"
#include "vault/ListModel.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace
{
// The analysis gets this fixed time instead of the system clock, so the ages in the fixture are
// the same on each run: Recent is 1800000000 - 86400 = 1799913600, and TwoYearsAgo is 1800000000 -
// 63072000 = 1736928000.
constexpr std::time_t Now = 1800000000;
const std::string Recent = std::to_string(Now - 24 * 3600);
const std::string TwoYearsAgo = std::to_string(Now - 2 * 365 * 24 * 3600);

// The name also serves as the "aid". `touched` defaults to one day before Now, so an entry is old
// only when its caller passes an older time.
Account Site(const char* name, const char* url, const char* user, const char* password,
             const std::string& touched = Recent)
{
    Account account;
    account.m_attributes = {{"aid", name},      {"name", name},         {"url", url},
                            {"username", user}, {"password", password}, {"last_touch", touched},
                            {"group", "Tests"}};
    return account;
}

Vault FixtureVault()
{
    Vault vault;
    vault.m_accounts = {
        Site("weak", "https://weak.example.com/", "u1", "password1"),
        Site("reused one", "https://one.example.com/", "u2", "Quartz-Velvet-Harbour-91"),
        Site("reused two", "https://two.example.com/", "u3", "Quartz-Velvet-Harbour-91"),
        Site("empty", "https://empty.example.com/", "someone", ""),
        Site("plain http", "HTTP://plain.example.com/", "u4", "Marble-Lantern-Orbit-57"),
        Site("pasted http", " http://pasted.example.com/", "u8", "Cobalt-Harvest-Puzzle-23"),
        Site("http in the path", "https://safe.example.com/http://x", "u9", "Velvet-Ginger-Comet-75"),
        Site("old", "https://old.example.com/", "u5", "Copper-Meadow-Signal-38", TwoYearsAgo),
        Site("fine", "https://fine.example.com/", "u6", "Willow-Rocket-Ember-64"),
        Site("no user, no password", "https://nothing.example.com/", "", ""),
    };
    // The short password would give the entry a reason of its own if it were analysed, so its
    // absence from the rows shows that it was passed over.
    Account sharedIn = Site("shared in", "https://shared.example.com/", "u7", "123456");
    sharedIn.m_attributes.Set(KnownAttribute::Sharedfromaid, "99");
    vault.m_accounts.push_back(sharedIn);
    Account note;
    note.m_attributes = {
        {"aid", "note"}, {"name", "note"}, {"url", "http://sn"}, {"sn", "1"}, {"extra", "password1"}};
    vault.m_accounts.push_back(note);
    return vault;
}

// A row refers to its entry by index, so `vault` must be the one that was analysed, with its
// accounts in the same order.
std::string NameOf(const Vault& vault, const ReportRow& row)
{
    return std::string(vault.m_accounts[row.m_account].m_attributes.Get(KnownAttribute::Name));
}

TEST(SecurityReport, EachEntryIsFoundForItsReasonAndNoOther)
{
    const Vault vault = FixtureVault();
    const SecurityReport report = AnalyseVault(vault, Now);
    // Collecting the reasons in a set per name makes a second, unwanted reason visible, and
    // comparing whole maps also catches entries that should not be there.
    std::map<std::string, std::set<Weakness>> found;
    for (const ReportRow& row : report.m_rows)
        found[NameOf(vault, row)].insert(row.m_reason);
    const std::map<std::string, std::set<Weakness>> expected = {
        {"weak", {Weakness::Weak}},
        {"reused one", {Weakness::Reused}},
        {"reused two", {Weakness::Reused}},
        {"empty", {Weakness::Empty}},
        {"plain http", {Weakness::PlainHttp}},
        {"pasted http", {Weakness::PlainHttp}},
        {"old", {Weakness::Old}},
    };
    EXPECT_EQ(found, expected);
    // The fixture has 12 entries: 10 sites are analysed, the shared-in one is counted as hidden,
    // and the note is in neither number.
    EXPECT_EQ(report.m_analysed, 10u);
    EXPECT_EQ(report.m_hidden, 1u) << "the shared-in entry is counted, never looked at";
    EXPECT_EQ(report.m_reuseGroups, 1);
    EXPECT_TRUE(report.m_complete);
    for (const ReportRow& row : report.m_rows)
    {
        if (row.m_reason == Weakness::Reused)
        {
            // Groups are numbered from 0, so both entries of the only group carry 0.
            EXPECT_EQ(row.m_reuseGroup, 0);
        }
    }
}

TEST(SecurityReport, ProgressIsToldAndCanStopTheAnalysis)
{
    Vault vault;
    // All 300 entries share one strong, recent password, which gives one group and one row for
    // each entry.
    for (int i = 0; i < 300; ++i)
        vault.m_accounts.push_back(Site("site", "https://example.com/", "u", "Willow-Rocket-Ember-64"));
    std::size_t lastDone = 0, lastTotal = 0;
    const SecurityReport whole = AnalyseVault(vault, Now,
                                              [&](std::size_t done, std::size_t total)
                                              {
                                                  lastDone = done;
                                                  lastTotal = total;
                                                  return true;
                                              });
    EXPECT_TRUE(whole.m_complete);
    EXPECT_EQ(lastDone, 300u);
    EXPECT_EQ(lastTotal, 300u);
    EXPECT_EQ(whole.m_reuseGroups, 1);
    EXPECT_EQ(whole.m_rows.size(), 300u);

    // The callback returns false as soon as 100 or more entries are done. How often it is called
    // is left open, so the test asks only for fewer than 300 analysed.
    const SecurityReport stopped =
        AnalyseVault(vault, Now, [](std::size_t done, std::size_t) { return done < 100; });
    EXPECT_FALSE(stopped.m_complete) << "a stopped report says it is partial";
    EXPECT_LT(stopped.m_analysed, 300u);
}
} // namespace
