/*
 * Drives the real entry editor against a development server and checks that the list in memory and
 * the data on the server agree. SetUp starts a freshly seeded server, logs in to fill m_records
 * and publishes the address, key and session through AppProperty. SaveThroughEditor then runs one
 * edit from window to answer, changing m_records, while Stored logs in again to fetch what the
 * server holds. The single test builds on itself: the entry it adds is edited next and moved into
 * a shared folder last.
 */
#include "DevserverTestSupport.h"
#include "Probes.h"
#include "ground/AppProperties.h"
#include "support/GuiTestMain.h"
#include "support/RecordingPrompts.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace DevserverTest;

namespace
{
const std::string Email = "demo@example.com";
const std::string Password = "Brimel-demo-2026";

// Gives the first entry with that name, or null. The pointer leads into the vault's own vector, so
// it must not be used after the vault changes or goes away.
const Account* FindByName(const Vault& vault, const wxString& name)
{
    const auto found = std::find_if(vault.m_accounts.begin(), vault.m_accounts.end(),
                                    [&](const Account& a) { return a.m_attributes.GetText("name") == name; });
    return found == vault.m_accounts.end() ? nullptr : &*found;
}

struct EditorService : ::testing::Test
{
    void SetUp() override
    {
        // Port 0 lets the system choose a free port, which is why the address is asked of the
        // server afterwards. SetUp runs for each test, so each begins with the seeded data.
        m_server = std::make_unique<ServerProcess>(std::vector<std::string>{
            "serve", "--port", "0", "--data", FreshDataFile("editor.db"), "--seed", "demo"});
        ASSERT_TRUE(m_server->Started());
        Fields data;
        ASSERT_TRUE(LoginAndParse(m_server->Base(), Email, 500, m_records, &data));
        AppProperty::BaseUrl.Set(wxString::FromUTF8(m_server->Base()));
        AppProperty::VaultKey.Set(Derive(Email, Password, 500).m_key);
        AppProperty::SessionId.Set(wxString::FromUTF8(data["server_sessionid"]));
    }

    // Saves `record` through a real editor after `edit` changed its fields; true once "editdone" came.
    bool SaveThroughEditor(const Account& record, const std::function<void(EditProbe&)>& edit)
    {
        CallerProbe caller;
        wxEVENT request = caller.Request("editdone");
        // Counts the editor's refresh calls; a save passes just when there was exactly one,
        // together with the single answer "ok".
        int refreshed = 0;
        auto* editor = new EditProbe(request, record, &m_records, [&] { ++refreshed; });
        editor->Show();
        edit(*editor);
        editor->Save();
        const bool done = GuiTest::PumpUntil([&] { return !caller.m_actions.empty(); });
        // Destroying a top-level window is deferred to the event loop. Pumping here lets it go
        // while the locals it refers to, caller and refreshed, still exist.
        editor->Destroy();
        GuiTest::Pump();
        return done && refreshed == 1 && caller.m_actions == std::vector<wxString>{"ok"};
    }

    Vault Stored()
    {
        Vault stored;
        EXPECT_TRUE(LoginAndParse(m_server->Base(), Email, 500, stored));
        return stored;
    }

    std::unique_ptr<ServerProcess> m_server;
    Vault m_records;
    ScriptedPrompts m_prompts;
};

TEST_F(EditorService, AddEditAndMoveIntoASharedFolder)
{
    // The literal is split because "c" is a hex digit: unsplit, \xbc would swallow it and no
    // longer be the second byte of the u-umlaut. The address below is split for the same reason.
    const wxString name = wxString::FromUTF8("B\xc3\xbc"
                                             "cherei");
    Account fresh;
    fresh.m_attributes.Set("sn", "0");
    ASSERT_TRUE(SaveThroughEditor(fresh,
                                  [&](EditProbe& e)
                                  {
                                      e.m_textUrl->SetValue(wxString::FromUTF8("https://b\xc3\xbc"
                                                                               "cher.example/shop"));
                                      e.m_textName->SetValue(name);
                                      e.m_comboGroup->SetValue("Shopping");
                                      e.m_textUsername->SetValue("reader");
                                      e.m_textPassword->SetValue("first-pass");
                                  }));
    const Account* listed = FindByName(m_records, name);
    ASSERT_NE(listed, nullptr);
    EXPECT_FALSE(listed->m_attributes.GetText("aid").empty());
    const Vault afterAdd = Stored();
    const Account* stored = FindByName(afterAdd, name);
    ASSERT_NE(stored, nullptr);
    // The host is stored in its ASCII (Punycode) form, although it was typed with the umlaut; the
    // path stays as it was.
    EXPECT_EQ(stored->m_attributes.GetText("url"), "https://xn--bcher-kva.example/shop");
    EXPECT_EQ(stored->m_attributes.GetText("password"), "first-pass");

    // A copy, not the pointer: the later saves change m_records, and the first aid is still needed
    // for comparison at the end.
    const Account added = *listed;
    ASSERT_TRUE(SaveThroughEditor(added, [](EditProbe& e) { e.m_textPassword->SetValue("second-pass"); }));
    EXPECT_EQ((FindByName(m_records, name)->m_attributes).GetText("password"), "second-pass");
    Vault afterEdit = Stored();
    ASSERT_NE(FindByName(afterEdit, name), nullptr);
    EXPECT_EQ((FindByName(afterEdit, name)->m_attributes).GetText("password"), "second-pass");
    EXPECT_EQ((FindByName(afterEdit, name)->m_attributes).GetText("aid"), added.m_attributes.GetText("aid"));

    const auto folder = std::find_if(m_records.m_shares.begin(), m_records.m_shares.end(),
                                     [](const Share& s) { return s.m_name == "Marketing Team"; });
    ASSERT_NE(folder, m_records.m_shares.end());
    const wxString folderId = folder->m_id;
    const std::size_t before = m_records.m_accounts.size();
    // The answer has to be queued before the save, because the prompt comes up while
    // SaveThroughEditor is running.
    m_prompts.QueueButton(wxOK);
    ASSERT_TRUE(SaveThroughEditor(*FindByName(m_records, name),
                                  [](EditProbe& e) { e.m_comboGroup->SetValue("Marketing Team\\Books"); }));
    EXPECT_EQ(m_records.m_accounts.size(), before);
    const Account* moved = FindByName(m_records, name);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->m_attributes.GetText("sharefolderid"), folderId);
    // An edit keeps the aid, but a move into a shared folder yields an entry with a new one, while
    // the size of the list stays the same.
    EXPECT_NE(moved->m_attributes.GetText("aid"), added.m_attributes.GetText("aid"));

    Vault afterMove = Stored();
    // Counts instead of using FindByName, which would stop at the first match and hide an old
    // entry left outside the folder.
    int copies = 0;
    for (const Account& a : afterMove.m_accounts)
        if (a.m_attributes.GetText("name") == name)
        {
            ++copies;
            EXPECT_EQ(a.m_attributes.GetText("sharefolderid"), folderId);
            EXPECT_EQ(a.m_attributes.GetText("password"), "second-pass");
        }
    EXPECT_EQ(copies, 1);
}
} // namespace
