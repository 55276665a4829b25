#include "session/ChangeOutcome.h"
#include "ground/AppProperties.h"
#include "messaging/XmlReply.h"
#include "vault/ChangeMatch.h"
#include "vault/ListModel.h"
#include "vault/Upload.h"

#include <gtest/gtest.h>

namespace
{
Account Entry(const wxString& aid, const wxString& name, const wxString& password = "pw")
{
    Account a;
    a.m_attributes = {{"name", name},    {"group", "(none)"},   {"extra", ""}, {"url", "https://e.example/"},
                      {"username", "u"}, {"password", password}};
    if (!aid.empty())
        a.m_attributes.Set("aid", aid);
    return a;
}

wxEVENT Request(std::initializer_list<std::pair<const char*, const char*>> strings)
{
    wxEVENT request;
    for (const auto& [key, value] : strings)
        request.SetString(key, value);
    return request;
}

TEST(ChangeOutcome, OnlyAnUpdateOfAnExistingEntryIsRetried)
{
    const struct
    {
        const char* m_command;
        wxEVENT m_request;
        bool m_idempotent;
    } cases[] = {
        {"update", Request({{"aid", "0"}}), false},
        {"update", Request({{"aid", "17"}}), true},
        {"update", Request({{"appname", "tool"}, {"appaid", "0"}}), false},
        {"update", Request({{"appname", "tool"}, {"appaid", "4"}}), true},
        {"uploadaccounts", Request({{"aid", "17"}}), false},
        {"delete", Request({{"aid", "17"}}), false},
    };
    for (const auto& c : cases)
    {
        wxEVENT request = c.m_request;
        EXPECT_EQ(IsIdempotentChange(c.m_command, request), c.m_idempotent) << c.m_command;
        SetChangeControls(request, c.m_command);
        // Absent "_retries" is the worker's default of one retry.
        EXPECT_EQ(request.Longs().count("_retries") == 0, c.m_idempotent) << c.m_command;
        if (!c.m_idempotent)
        {
            EXPECT_EQ(request.GetLong("_retries"), 0) << c.m_command;
        }
    }
}

TEST(ChangeOutcome, ARefusalIsNamedInWords)
{
    EXPECT_TRUE(RefusalText("SERVER_notloggedin").Contains("not logged in"));
    EXPECT_TRUE(RefusalText("SERVER_notloggedin").Contains("Log in again"));
    EXPECT_TRUE(RefusalText("SERVER_aidnotfound").Contains("another device"));
    EXPECT_TRUE(RefusalText("SERVER_readonly").Contains("read-only"));
    EXPECT_TRUE(RefusalText("SERVER_somethingnew").Contains("SERVER_somethingnew"));
}

TEST(ChangeOutcome, RepliesThatConfirmRefuseOrLeaveItOpen)
{
    wxEVENT lost;
    lost.SetLong("rc", 2);
    lost.SetString("errordesc", "Empty reply from server");
    EXPECT_EQ(ReadChangeReply(lost, "updateack", "data").m_verdict, ChangeVerdict::Unknown);
    EXPECT_EQ(ReadChangeReply(lost, "updateack", "data").m_detail, "Empty reply from server");

    auto document = [](const wxString& rc, bool row)
    {
        auto* reply = new XmlReply;
        reply->m_root["_name"] = "korvatin";
        reply->m_root["rc"] = rc;
        if (row)
            reply->m_rows.push_back({{"_name", "data"}, {"aid", "42"}});
        wxEVENT event;
        event.SetLong("rc", 0);
        event.SetXmlData(reply);
        return event;
    };
    wxEVENT refused = document("SERVER_notloggedin", false);
    const ChangeReply refusal = ReadChangeReply(refused, "updateack", "data");
    EXPECT_EQ(refusal.m_verdict, ChangeVerdict::Refused);
    EXPECT_EQ(refusal.m_code, "SERVER_notloggedin");
    wxEVENT confirmed = document("OK", true);
    ChangeReply confirmation = ReadChangeReply(confirmed, "updateack", "data");
    EXPECT_EQ(confirmation.m_verdict, ChangeVerdict::Confirmed);
    EXPECT_EQ(confirmation.m_row["aid"], "42");
    EXPECT_EQ(confirmation.m_row.count("_name"), 0u);
}

TEST(ChangeOutcome, NoCheckWithoutAKeptLoginHash)
{
    AppProperty::Email.Set("a@example.com");
    AppProperty::VaultPasswordHash.Wipe();
    wxEVENT request;
    EXPECT_FALSE(FillVaultCheckRequest(request));
    AppProperty::VaultPasswordHash.Set(wxString(64, 'a'));
    EXPECT_TRUE(FillVaultCheckRequest(request));
    EXPECT_EQ(request.GetString("email"), "a@example.com");
    EXPECT_EQ(request.Strings().count("iterations"), 0u);
    AppProperty::VaultPasswordHash.Wipe();
}

TEST(ChangeMatch, TheCreatedEntryIsTheNewOneWithTheSavedValues)
{
    Vault known;
    known.m_accounts = {Entry("1", "Shop")};
    Vault fresh;
    fresh.m_accounts = {Entry("1", "Shop"), Entry("2", "Shop", "other"), Entry("3", "Shop")};
    const Account saved = Entry("", "Shop");
    // Entry 1 was there before; entry 2 differs; entry 3 is the one the lost save made.
    EXPECT_EQ(FindCreatedEntry(fresh, known, saved), "3");
    fresh.m_accounts.pop_back();
    EXPECT_EQ(FindCreatedEntry(fresh, known, saved), "");

    Account inFolder = Entry("", "Shop");
    inFolder.m_attributes.Set("newsharefolderid", "9");
    Account stored = Entry("5", "Shop");
    stored.m_attributes.Set("sharefolderid", "9");
    fresh.m_accounts = {Entry("4", "Shop"), stored};
    EXPECT_EQ(FindCreatedEntry(fresh, known, inFolder), "5");
}

TEST(ChangeMatch, AnEditIsFoundByItsIdAndValuesAndADeleteByTheIdsGone)
{
    Vault fresh;
    fresh.m_accounts = {Entry("7", "Mail", "new")};
    EXPECT_TRUE(HoldsSavedEntry(fresh, Entry("7", "Mail", "new")));
    EXPECT_FALSE(HoldsSavedEntry(fresh, Entry("7", "Mail", "newer")));
    EXPECT_FALSE(HoldsSavedEntry(fresh, Entry("8", "Mail", "new")));

    Account tool;
    tool.m_application = true;
    tool.m_attributes = {{"appaid", "3"}, {"appname", "tool"}};
    fresh.m_accounts.push_back(tool);
    EXPECT_TRUE(DeletedEntriesGone(fresh, "5,app4"));
    EXPECT_FALSE(DeletedEntriesGone(fresh, "5,7"));
    EXPECT_FALSE(DeletedEntriesGone(fresh, "app3"));
}

// The list shows what the service confirmed: the modification time is the confirmation's, and an
// empty group is "(none)", as the parsers read such an entry.
TEST(ChangeOutcome, AConfirmedSaveShowsTheConfirmationTimeAndTheNoGroupName)
{
    Account site = Entry("11", "Old");
    site.m_attributes.Set("last_touch", "1000");
    site.m_attributes.Set("group", "Work");
    Vault records;
    records.m_accounts = {site};
    EditInput input;
    input.m_name = "Renamed";
    CopyInputToRecord(site, input, "");
    EXPECT_EQ(site.m_attributes.GetText("group"), NoGroupName());
    ApplyUpdateAck(records, site, "", 1765800000);
    EXPECT_EQ(ModifiedSeconds(records.m_accounts[0].m_attributes.Get(KnownAttribute::LastTouch)), 1765800000);

    Account fresh;
    fresh.m_attributes.Set("sn", "0");
    CopyInputToRecord(fresh, input, "");
    ApplyUpdateAck(records, fresh, "12", 1765800001);
    ASSERT_EQ(records.m_accounts.size(), 2u);
    EXPECT_EQ(ModifiedSeconds(records.m_accounts[1].m_attributes.Get(KnownAttribute::LastTouch)), 1765800001);
    EXPECT_EQ(records.m_accounts[1].m_attributes.GetText("group"), NoGroupName());
}
} // namespace
