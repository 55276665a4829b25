#include "session/EntryRules.h"
#include "vault/ListModel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// The application flag is a separate argument, because the attributes alone, even "appname", do
// not set it here.
Account Entry(std::initializer_list<std::pair<const char*, const char*>> attributes, bool application = false)
{
    Account account;
    for (const auto& [name, value] : attributes)
        account.m_attributes.Set(name, value);
    account.m_application = application;
    return account;
}

TEST(SearchRules, MatchesEachFieldCaseInsensitivelyAndPasswordsOnlyWhenRevealed)
{
    // From here on each entry carries the word in one field only, in a different case from the
    // query, so a failure points at that field.
    Account bankName = Entry({{"name", "my bank"}, {"url", "http://a.test"}});
    Account bankNotes = Entry({{"name", "x"}, {"extra", "Bank note"}});
    // Only "appname" contains the word; the name and the URL do not.
    Account app = Entry({{"name", "tool"}, {"appname", "bankapp.exe"}, {"url", "http://other"}}, true);
    Account secret = Entry({{"name", "y"}, {"password", "Bankpass"}});
    // The password equals that of the entry before, but "sharedfromaid" is 77. A shared password
    // stays out of the search even while passwords are revealed.
    Account sharedSecret = Entry({{"name", "z"}, {"password", "Bankpass"}, {"sharedfromaid", "77"}});
    Account user = Entry({{"name", "w"}, {"username", "BANKER"}});
    Account group = Entry({{"name", "v"}, {"group", "Banking"}});
    Account other = Entry({{"name", "nothing"}, {"url", "http://x"}});
    const wxString query = "BANK";
    // Whether the search finds the one entry.
    auto matches = [](const Account& account, const wxString& text, bool revealed)
    {
        Vault vault;
        vault.m_accounts.push_back(account);
        return !SearchAccounts(vault, text, revealed).empty();
    };
    struct Case
    {
        // The two flags are the expected results with passwords hidden and with passwords
        // revealed. Only the unshared secret differs between them.
        const Account* account;
        bool masked;
        bool revealed;
    } cases[] = {{&bankName, true, true}, {&bankNotes, true, true},      {&app, true, true},
                 {&secret, false, true},  {&sharedSecret, false, false}, {&user, true, true},
                 {&group, true, true},    {&other, false, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(matches(*c.account, query, false), c.masked) << c.account->m_attributes.GetText("name");
        EXPECT_EQ(matches(*c.account, query, true), c.revealed) << c.account->m_attributes.GetText("name");
    }
    // An empty query matches even the entry that failed for "BANK" both times.
    EXPECT_TRUE(matches(other, "", false));
}

TEST(SearchRules, PlaceholderUrlMatchStaysOutOfTheList)
{
    Vault vault;
    vault.m_accounts.push_back(Entry({{"name", "Travel"}, {"group", "Travel"}, {"url", "http://group"}}));
    vault.m_accounts.push_back(Entry({{"name", "b"}, {"url", "http://b.test"}}));
    // The matcher finds the placeholder; the list never shows placeholders.
    std::vector<std::size_t> found = SearchAccounts(vault, "GROUP", false);
    // The size has to be right before found[0] is used as an index below.
    ASSERT_EQ(found, std::vector<std::size_t>{0});
    EXPECT_TRUE(IsGroupPlaceholder(vault.m_accounts[found[0]]));
}

TEST(HistoryRules, MenuLabelsShowTheTextAsTyped)
{
    // In a wxWidgets menu label "&" marks the shortcut letter and a tab starts the accelerator
    // text. Each "&" is therefore doubled, so "&&" becomes four, and a tab turns into a space.
    const std::pair<const char*, const char*> cases[] = {
        {"R&D", "R&&D"}, {"a\tb", "a b"}, {"&&", "&&&&"}, {"plain", "plain"}, {"", ""}};
    for (const auto& [text, label] : cases)
        EXPECT_EQ(MenuLabelFor(text), label) << text;
}

TEST(HistoryRules, EleventhDropsOldestAndReenteringMovesToTop)
{
    // The newest text is at the front and the oldest at the back.
    std::vector<wxString> history;
    for (int i = 1; i <= 10; ++i)
        HistoryEnter(history, wxString::Format("s%d", i));
    ASSERT_EQ(history.size(), 10u);
    EXPECT_EQ(history.front(), "s10");
    EXPECT_EQ(history.back(), "s1");

    // A text that is already present moves to the front instead of being added again, so the size
    // stays at 10.
    HistoryEnter(history, "s5");
    EXPECT_EQ(history.size(), 10u);
    EXPECT_EQ(history.front(), "s5");
    EXPECT_EQ(std::count(history.begin(), history.end(), wxString("s5")), 1);

    // The limit is ten, so an eleventh text pushes out the one at the back. That is "s1", and "s2"
    // becomes the oldest.
    HistoryEnter(history, "s11");
    EXPECT_EQ(history.size(), 10u);
    EXPECT_EQ(history.front(), "s11");
    EXPECT_EQ(std::count(history.begin(), history.end(), wxString("s1")), 0);
    EXPECT_EQ(history.back(), "s2");

    // Removing a text that is not in the list does nothing: two calls take only one away, and 9
    // remain.
    HistoryRemove(history, "s11");
    HistoryRemove(history, "absent");
    EXPECT_EQ(history.size(), 9u);
    EXPECT_EQ(history.front(), "s5");
}

TEST(CopyRules, RowsJoinWithLineFeedsOnlyAfterCollectedText)
{
    // A line feed is put before a row only when some text has been collected. "a", "" and "b" grow
    // as "a", then "a" with a line feed, then the full result, so an empty row in the middle shows
    // as a blank line while a leading empty row leaves no trace.
    EXPECT_EQ(JoinCopyText({"a", "", "b"}), "a\n\nb");
    EXPECT_EQ(JoinCopyText({"", "a"}), "a");
    EXPECT_EQ(JoinCopyText({"a"}), "a");
    EXPECT_EQ(JoinCopyText({}), "");
}

TEST(CopyRules, FieldValues)
{
    // A secure note gives its raw URL when copied, even though that text is only a marker.
    Account note = Entry({{"url", "http://sn"}, {"sn", "1"}, {"extra", "n"}});
    Account app = Entry({{"appname", "tool.exe"}, {"name", "Tool"}}, true);
    EXPECT_EQ(CopyFieldValue(note, "url"), "http://sn");
    // An application has no web address, so asking for "url" gives its "appname" instead.
    EXPECT_EQ(CopyFieldValue(app, "url"), "tool.exe");
    EXPECT_EQ(CopyFieldValue(app, "name"), "Tool");
    EXPECT_EQ(CopyFieldValue(note, "extra"), "n");
}

TEST(CopyRules, ConfirmationCutsAt400AndNeverShowsPasswords)
{
    wxString note(wxUniChar('x'), 500);
    wxString message = CopyConfirmation(note, false, 120);
    EXPECT_NE(message.Find(wxString(wxUniChar('x'), 400) + "\n\n...not all text is shown"), wxNOT_FOUND);
    EXPECT_EQ(message.Find(wxString(wxUniChar('x'), 401)), wxNOT_FOUND);
    EXPECT_TRUE(
        message.EndsWith("\n\nYour data will be automatically cleared from the clipboard in 2 minutes."));

    wxString exact(wxUniChar('y'), 400);
    EXPECT_EQ(CopyConfirmation(exact, false, 120).Find("not all text"), wxNOT_FOUND);

    wxString password = CopyConfirmation("hunter2", true, 120);
    EXPECT_EQ(password.Find("hunter2"), wxNOT_FOUND);
    EXPECT_TRUE(password.StartsWith("The selected Passwords were copied to the clipboard."));
}

TEST(CopyRules, ConfirmationSaysTheClearTimeChosen)
{
    struct Case
    {
        long seconds;
        const char* end;
    };
    const Case cases[] = {{120, "in 2 minutes."}, {60, "in 1 minute."},   {600, "in 10 minutes."},
                          {10, "in 10 seconds."}, {90, "in 90 seconds."}, {1, "in 1 second."}};
    for (const Case& c : cases)
        for (bool password : {false, true})
            EXPECT_TRUE(
                CopyConfirmation("text", password, c.seconds)
                    .EndsWith(wxString("\n\nYour data will be automatically cleared from the clipboard ") +
                              c.end))
                << c.seconds;
}

TEST(RepromptRules, EntryAndCopyRules)
{
    Vault vault;
    Account site = Entry({{"sn", "0"}});
    Account note = Entry({{"sn", "1"}});
    Account guarded = Entry({{"sn", "0"}, {"pwprotect", "1"}});
    Account unguarded = Entry({{"sn", "0"}, {"pwprotect", "0"}});
    // The vault has no prompt switched on yet, so the entry's own "pwprotect" of "1" is enough by
    // itself.
    EXPECT_TRUE(NeedsEntryReprompt(guarded, vault));
    EXPECT_FALSE(NeedsEntryReprompt(unguarded, vault));
    EXPECT_FALSE(NeedsEntryReprompt(site, vault));
    // Index 1 covers entries with "sn" at "0", index 2 those with "sn" at "1", so the note needs
    // no prompt until the second switch is on.
    vault.m_securityPrompts[1] = true; // web sites
    EXPECT_TRUE(NeedsEntryReprompt(site, vault));
    EXPECT_FALSE(NeedsEntryReprompt(note, vault));
    vault.m_securityPrompts[2] = true; // notes
    EXPECT_TRUE(NeedsEntryReprompt(note, vault));

    // A new vault, since the first one now prompts for sites and notes and would hide the copy
    // rules.
    Vault plain;
    // A protected entry prompts for its password and its notes, but not for its user name.
    EXPECT_TRUE(NeedsCopyReprompt(guarded, "password", plain));
    EXPECT_TRUE(NeedsCopyReprompt(guarded, "extra", plain));
    EXPECT_FALSE(NeedsCopyReprompt(guarded, "username", plain));
    EXPECT_FALSE(NeedsCopyReprompt(site, "password", plain));
    // This switch extends the prompt to the password of an unprotected entry, but not to its
    // "extra" text.
    plain.m_securityPrompts[3] = true; // every password copy
    EXPECT_TRUE(NeedsCopyReprompt(site, "password", plain));
    EXPECT_FALSE(NeedsCopyReprompt(site, "extra", plain));
}

// Gives every test its own vault with three shared folders: "100" is writable, "200" is read-only,
// and "300" is a second writable one. Changes made by one test therefore cannot reach another.
class DeleteRules : public testing::Test
{
  protected:
    void SetUp() override
    {
        Share open;
        open.m_id = "100";
        Share readOnly;
        readOnly.m_id = "200";
        readOnly.m_readOnly = true;
        Share other;
        other.m_id = "300";
        m_vault.m_shares = {open, readOnly, other};
        // The tests pick rows by position: 0 is a plain site, 1 an application, 2 and 3 lie in
        // folder 100, 4 in the read-only folder and 5 in folder 300. Inserting an entry shifts all
        // of these.
        m_vault.m_accounts = {Entry({{"aid", "1"}, {"sn", "0"}}),
                              Entry({{"appaid", "9"}, {"aid", "9"}}, true),
                              Entry({{"aid", "2"}, {"sharefolderid", "100"}}),
                              Entry({{"aid", "3"}, {"sharefolderid", "100"}, {"pwprotect", "1"}}),
                              Entry({{"aid", "4"}, {"sharefolderid", "200"}}),
                              Entry({{"aid", "5"}, {"sharefolderid", "300"}})};
    }
    // The pointers lead into m_vault.m_accounts and hold only until that vector changes. Their
    // order is the order of the ids in the plan.
    std::vector<const Account*> Pick(std::initializer_list<std::size_t> indices) const
    {
        std::vector<const Account*> accounts;
        for (std::size_t index : indices)
            accounts.push_back(&m_vault.m_accounts[index]);
        return accounts;
    }
    Vault m_vault;
};

TEST_F(DeleteRules, IdListsFolderIdsAndRefusals)
{
    // An application's id gets the prefix "app", so that 9 as an application and 9 as a site stay
    // apart. Both kinds may go in one request when neither lies in a shared folder.
    DeletePlan mixedKinds = PlanDelete(m_vault, Pick({0, 1}));
    EXPECT_EQ(mixedKinds.m_outcome, DeletePlan::Outcome::Ready);
    EXPECT_EQ(mixedKinds.m_ids, "1,app9");
    EXPECT_EQ(mixedKinds.m_sharedFolderId, "");
    EXPECT_FALSE(mixedKinds.m_reprompt);

    // Two rows of the same folder may go together, and the plan carries the folder's id. One
    // protected row, here the one with aid 3, is enough to ask for the password again.
    DeletePlan folder = PlanDelete(m_vault, Pick({2, 3}));
    EXPECT_EQ(folder.m_outcome, DeletePlan::Outcome::Ready);
    EXPECT_EQ(folder.m_ids, "2,3");
    EXPECT_EQ(folder.m_sharedFolderId, "100");
    EXPECT_TRUE(folder.m_reprompt);

    // Shared and unshared rows do not mix in either order, nor do rows of two folders. A read-only
    // folder takes precedence: rows 0 and 4 are also mixed, yet the outcome is ReadOnlyFolder.
    struct Refusal
    {
        std::initializer_list<std::size_t> rows;
        DeletePlan::Outcome outcome;
    } refusals[] = {
        {{2, 0}, DeletePlan::Outcome::Mixed},          {{0, 2}, DeletePlan::Outcome::Mixed},
        {{2, 5}, DeletePlan::Outcome::Mixed},          {{4}, DeletePlan::Outcome::ReadOnlyFolder},
        {{0, 4}, DeletePlan::Outcome::ReadOnlyFolder}, {{}, DeletePlan::Outcome::NothingSelected}};
    for (const Refusal& refusal : refusals)
    {
        DeletePlan plan = PlanDelete(m_vault, Pick(refusal.rows));
        EXPECT_EQ(plan.m_outcome, refusal.outcome);
        // A refused plan carries no ids, so there is nothing in it that could be sent by mistake.
        EXPECT_TRUE(plan.m_ids.empty());
    }
}

TEST_F(DeleteRules, ConfirmedIdsRemoveAccountsAndApplications)
{
    // The result counts removed entries, not listed ids: 1 and app9 match, 999 is unknown, and
    // app1 names no application although a site with aid 1 was there.
    EXPECT_EQ(RemoveDeletedAccounts(m_vault, "1,app9,999,app1"), 2u);
    ASSERT_EQ(m_vault.m_accounts.size(), 4u);
    // The remaining entries keep their order, so the former row 2 is now first.
    EXPECT_EQ(m_vault.m_accounts[0].m_attributes.GetText("aid"), "2");
    // "app" with an ordinary id matches no application even though an account has that aid.
    EXPECT_EQ(RemoveDeletedAccounts(m_vault, "app2"), 0u);
    EXPECT_EQ(RemoveDeletedAccounts(m_vault, ""), 0u);
}

// Entries read from the XML form carry "id" instead of "aid".
TEST(DeleteRulesXmlForm, EntriesWithOnlyAnIdAreSentAndRemovedByIt)
{
    Vault vault;
    for (const char* id : {"41", "42", "43"})
    {
        Account entry;
        entry.m_attributes = {{"id", id}, {"sn", "0"}};
        vault.m_accounts.push_back(entry);
    }
    // The middle entry is left out, so the ids are not simply a run of neighbours.
    DeletePlan plan = PlanDelete(vault, {&vault.m_accounts[0], &vault.m_accounts[2]});
    EXPECT_EQ(plan.m_outcome, DeletePlan::Outcome::Ready);
    EXPECT_EQ(plan.m_ids, "41,43");
    // The plan's own list is passed back in, which shows that both steps fall back to "id" in the
    // same way.
    EXPECT_EQ(RemoveDeletedAccounts(vault, plan.m_ids), 2u);
    ASSERT_EQ(vault.m_accounts.size(), 1u);
    EXPECT_EQ(vault.m_accounts[0].m_attributes.GetText("id"), "42");
}

TEST(ClipboardRules, ClearsOnlyOurOwnTextAfterTheDelay)
{
    // The delay counts as over when it is reached: 1119 - 1000 = 119 is too early, 1120 - 1000 =
    // 120 is due.
    EXPECT_FALSE(ClipboardClearDue(1000, 1119, 120));
    EXPECT_TRUE(ClipboardClearDue(1000, 1120, 120));
    EXPECT_TRUE(ClipboardHoldsOurText(true, "secret", "secret"));
    // The whole text must be equal; starting with our text is not enough, as it may have been
    // replaced since.
    EXPECT_FALSE(ClipboardHoldsOurText(true, "secret2", "secret"));
    EXPECT_FALSE(ClipboardHoldsOurText(false, "", ""));
    // Two empty texts are equal but still do not count as ours, so there is nothing to clear.
    EXPECT_FALSE(ClipboardHoldsOurText(true, "", ""));
}
} // namespace
