/*
 * Pins down how credentials are looked up, how an entry's kind is decided and what copying, moving
 * and clearing do to a vault. Most cases are built by hand, with different values in each possible
 * source, so that the result shows which source was used. Only the copy test takes the full
 * sample, since it needs folders, keys and entries in a known order.
 */
#include "VaultTestData.h"

using namespace VaultTest;

namespace
{
class VaultModelTest : public VaultFixture
{
};

// The entry's own credentials are set to values found nowhere else, so a result of
// "attribute-user" shows that the field group was passed over.
Account WithGroup(const Attributes& groupAttributes, std::vector<Attributes> fields)
{
    Account account;
    account.m_attributes = {{"username", "attribute-user"}, {"password", "attribute-pass"}};
    FieldGroup group;
    group.m_attributes = groupAttributes;
    group.m_fields = std::move(fields);
    account.m_fieldGroups.push_back(group);
    return account;
}
} // namespace

TEST_F(VaultModelTest, CredentialsComeFromTheFirstFieldGroup)
{
    struct Case
    {
        const char* what;
        Account account;
        const char* username;
        const char* password;
    };
    Account noGroup;
    noGroup.m_attributes = {{"username", "attribute-user"}, {"password", "attribute-pass"}};
    // The first group has a user name but no password. The expected password is empty, so neither
    // the second group nor the entry's attribute steps in.
    Account twoGroups = WithGroup({{"u", "first"}}, {});
    twoGroups.m_fieldGroups.push_back(FieldGroup{{{"u", "second"}, {"p", "second-pass"}}, {}});

    // Once a field group exists, the entry's attributes no longer count, even if the group yields
    // nothing. An empty "u" sends the search to the fields, where the first one of type text gives
    // "field-user"; the checkbox before it and the text field after it are ignored.
    const std::vector<Case> cases = {
        {"no field group", noGroup, "attribute-user", "attribute-pass"},
        {"group values", WithGroup({{"u", "gu"}, {"p", "gp"}}, {}), "gu", "gp"},
        {"first matching field",
         WithGroup({{"u", ""}}, {{{"type", "checkbox"}, {"value", "on"}},
                                 {{"type", "text"}, {"value", "field-user"}},
                                 {{"type", "text"}, {"value", "later"}},
                                 {{"type", "password"}, {"value", "field-pass"}}}),
         "field-user", "field-pass"},
        {"group without values or matching fields", WithGroup({}, {{{"type", "email"}, {"value", "e"}}}), "",
         ""},
        {"only the first group", twoGroups, "first", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetAccountUsername(c.account), c.username) << c.what;
        EXPECT_EQ(GetAccountPassword(c.account), c.password) << c.what;
    }
}

TEST_F(VaultModelTest, EntryKinds)
{
    Account site;
    site.m_attributes = {{"url", "https://x.example/"}};
    Account absentSn;
    Account note;
    note.m_attributes = {{"sn", "1"}, {"url", "http://sn"}};
    Account marker;
    marker.m_attributes = {{"url", "http://group"}};
    // This entry has the url of a folder marker, but its application flag decides first.
    Account app;
    app.m_application = true;
    app.m_attributes = {{"url", "http://group"}};
    EXPECT_EQ(GetEntryKind(site), EntryKind::Site);
    EXPECT_EQ(GetEntryKind(absentSn), EntryKind::Site);
    EXPECT_EQ(GetEntryKind(note), EntryKind::SecureNote);
    EXPECT_EQ(GetEntryKind(marker), EntryKind::FolderMarker);
    EXPECT_EQ(GetEntryKind(app), EntryKind::Application);
}

TEST_F(VaultModelTest, CopiesKeepEveryOrderAndReplaceTheWholeVault)
{
    const Vault original = SampleVault(false);
    Vault copy = original;
    ExpectSameAccounts(copy.m_accounts, original.m_accounts);
    ExpectSameShares(copy.m_shares, original.m_shares);
    EXPECT_EQ(copy.m_securityPrompts, original.m_securityPrompts);
    EXPECT_EQ(copy.m_privateKey, original.m_privateKey);

    // The target already holds an entry and a set flag. Assignment has to replace both: merging
    // would leave 13 entries instead of 12.
    Vault shown;
    Account old;
    old.m_attributes = {{"aid", "old"}};
    shown.m_accounts.push_back(old);
    shown.m_cbcMode = true;
    shown = copy;
    ExpectSameAccounts(shown.m_accounts, original.m_accounts);
    EXPECT_FALSE(shown.m_cbcMode);

    Vault moved = std::move(copy);
    EXPECT_EQ(moved.m_accounts.size(), original.m_accounts.size());
    moved.Clear();
    EXPECT_TRUE(moved.m_accounts.empty());
    EXPECT_TRUE(moved.m_shares.empty());
    EXPECT_TRUE(moved.m_privateKey.empty());

    const Vault fresh;
    EXPECT_TRUE(fresh.m_attributes.Empty());
    // A new vault starts with all nine prompts off.
    EXPECT_EQ(fresh.m_securityPrompts, (std::array<bool, 9>{}));
    EXPECT_FALSE(fresh.m_cbcMode);
}
