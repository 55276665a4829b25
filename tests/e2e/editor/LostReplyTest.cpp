#include "DevserverTestSupport.h"
#include "FrameProbe.h"
#include "Probes.h"
#include "ground/AppProperties.h"
#include "session/ChangeOutcome.h"
#include "support/FileText.h"
#include "support/ForwardingProxy.h"
#include "support/GuiTestMain.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace DevserverTest;

// Saves and deletes whose reply is lost after the service acted: the proxy forwards every request to
// the development service and then drops, delays or replaces the reply. The service's request log
// says how often each command arrived; its vault, read afresh, what it holds.
namespace
{
const std::string Email = "demo@example.com";
const std::string Password = "Brimel-demo-2026";
// The time-outs of changes in these tests; the proxy holds a delayed reply back longer.
constexpr long TimeoutSeconds = 2;
constexpr std::chrono::milliseconds Delay(5000);

using Fault = ForwardingProxy::Fault;

std::size_t CountNamed(const Vault& vault, const wxString& name)
{
    return static_cast<std::size_t>(std::count_if(vault.m_accounts.begin(), vault.m_accounts.end(),
                                                  [&](const Account& a)
                                                  { return a.m_attributes.GetText("name") == name; }));
}

const Account* FindNamed(const Vault& vault, const wxString& name)
{
    const auto found = std::find_if(vault.m_accounts.begin(), vault.m_accounts.end(),
                                    [&](const Account& a) { return a.m_attributes.GetText("name") == name; });
    return found == vault.m_accounts.end() ? nullptr : &*found;
}

struct LostReply : ::testing::Test
{
    void SetUp() override
    {
        m_log =
            (TestHome::NewFolder(wxString::Format("requests-%d", ++s_run)) + "/requests.log").utf8_string();
        m_server = std::make_unique<ServerProcess>(
            std::vector<std::string>{"serve", "--port", "0", "--data", FreshDataFile("lost.db"), "--seed",
                                     "demo", "--request-log", m_log});
        ASSERT_TRUE(m_server->Started());
        Fields data;
        ASSERT_TRUE(LoginAndParse(m_server->Base(), Email, 500, m_records, &data));
        const Credentials credentials = Derive(Email, Password, 500);
        AppProperty::VaultKey.Set(credentials.m_key);
        AppProperty::Email.Set(wxString::FromUTF8(Email));
        AppProperty::VaultPasswordHash.Set(wxString::FromUTF8(credentials.m_hash));
        AppProperty::SessionId.Set(wxString::FromUTF8(data["server_sessionid"]));
        SetChangeTimeoutSeconds(TimeoutSeconds);
        m_prompts.Clear();
    }
    void TearDown() override { SetChangeTimeoutSeconds(30); }

    void Through(ForwardingProxy::Plan plan)
    {
        m_proxy = std::make_unique<ForwardingProxy>(m_server->Base(), std::move(plan), Delay);
        AppProperty::BaseUrl.Set(wxString::FromUTF8(m_proxy->BaseUrl()));
        // The log-in above is not part of what the program did.
        m_logStart = ReadFile(m_log).size();
    }

    std::size_t Logged(const std::string& command) const
    {
        std::size_t count = 0;
        const std::string text = ReadFile(m_log).substr(m_logStart);
        std::size_t start = 0;
        while (start < text.size())
        {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            count += text.compare(start, end - start, command) == 0 && end - start == command.size() ? 1 : 0;
            start = end + 1;
        }
        return count;
    }

    Vault Stored()
    {
        Vault stored;
        EXPECT_TRUE(LoginAndParse(m_server->Base(), Email, 500, stored));
        return stored;
    }

    // The editor over `record`, shown, answering `caller`.
    EditProbe* OpenEditor(CallerProbe& caller, const Account& record)
    {
        auto* editor = new EditProbe(caller.Request("editdone"), record, &m_records, [] {});
        editor->Show();
        return editor;
    }

    // A new site, as Add Site hands it to the editor.
    static Account NewSite()
    {
        Account fresh;
        fresh.m_attributes.Set("sn", "0");
        return fresh;
    }

    // Presses OK in `editor` and waits until the progress window is gone again (the reply and any
    // check after it are handled).
    bool PressOk(EditProbe& editor, CallerProbe& caller)
    {
        const std::size_t messages = m_prompts.Messages().size();
        editor.Save();
        return GuiTest::PumpUntil(
            [&] { return !caller.m_actions.empty() || m_prompts.Messages().size() > messages; });
    }

    static inline int s_run = 0;
    std::string m_log;
    std::size_t m_logStart = 0;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<ForwardingProxy> m_proxy;
    Vault m_records;
    ScriptedPrompts m_prompts;
};

struct LostCase
{
    const char* m_what;
    Fault m_fault;
};

// One press of OK on a new site whose reply never arrives: one "update" reaches the service, the
// program asks the service for the vault, finds the entry and shows it as saved.
TEST_F(LostReply, ANewSiteIsStoredOnceAndShownWhenItsReplyIsLost)
{
    for (const LostCase& c : {LostCase{"dropped", Fault::DropReply}, LostCase{"too late", Fault::DelayReply},
                              LostCase{"500", Fault::Answer500}})
    {
        SCOPED_TRACE(c.m_what);
        const wxString name = wxString("Lost reply ") + c.m_what;
        Through([&](const std::string& command, std::size_t index)
                { return command == "update" && index == 0 ? c.m_fault : Fault::None; });
        CallerProbe caller;
        const std::size_t before = m_records.m_accounts.size();
        EditProbe* editor = OpenEditor(caller, NewSite());
        editor->m_textUrl->SetValue("https://shop.example.com/");
        editor->m_textName->SetValue(name);
        editor->m_textUsername->SetValue("buyer");
        editor->m_textPassword->SetValue("lost-reply-pass");
        ASSERT_TRUE(PressOk(*editor, caller));
        EXPECT_EQ(caller.m_actions, std::vector<wxString>{"ok"});
        EXPECT_EQ(Logged("update"), 1U);
        EXPECT_EQ(CountNamed(Stored(), name), 1U);
        EXPECT_EQ(m_records.m_accounts.size(), before + 1);
        const Account* listed = FindNamed(m_records, name);
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->m_attributes.GetText("aid"),
                  FindNamed(Stored(), name)->m_attributes.GetText("aid"));
        editor->Destroy();
        GuiTest::Pump();
    }
}

// The reply is lost and so is the check after it: the person is told, the editor keeps the input,
// and pressing OK again asks the service first, finds the entry, and sends nothing more.
TEST_F(LostReply, PressingOkAgainAfterAnUnansweredSaveCreatesNoSecondEntry)
{
    const wxString name = "Pressed twice";
    Through(
        [](const std::string& command, std::size_t index)
        {
            if (command == "update" && index == 0)
                return Fault::DropReply;
            // The check after the lost reply (and its one retry) gets no answer either.
            return command == "brimelgetdata" && index < 2 ? Fault::DropReply : Fault::None;
        });
    CallerProbe caller;
    EditProbe* editor = OpenEditor(caller, NewSite());
    editor->m_textName->SetValue(name);
    editor->m_textPassword->SetValue("twice-pass");
    ASSERT_TRUE(PressOk(*editor, caller));
    EXPECT_TRUE(caller.m_actions.empty());
    ASSERT_FALSE(m_prompts.Messages().empty());
    EXPECT_EQ(editor->m_textName->GetValue(), name);
    EXPECT_EQ(editor->m_textPassword->GetValue(), "twice-pass");

    ASSERT_TRUE(PressOk(*editor, caller));
    EXPECT_EQ(caller.m_actions, std::vector<wxString>{"ok"});
    EXPECT_EQ(Logged("update"), 1U);
    EXPECT_EQ(CountNamed(Stored(), name), 1U);
    EXPECT_EQ(CountNamed(m_records, name), 1U);
    editor->Destroy();
    GuiTest::Pump();
}

// A 500 for every "update" of an existing entry: the change is applied on the service, and the
// program finds that out and shows the new values instead of telling a failure.
TEST_F(LostReply, AnEditAppliedBehindA500IsShownAsSaved)
{
    Through([](const std::string& command, std::size_t)
            { return command == "update" ? Fault::Answer500 : Fault::None; });
    const Account* site = FindNamed(m_records, "GitHub");
    ASSERT_NE(site, nullptr);
    CallerProbe caller;
    EditProbe* editor = OpenEditor(caller, *site);
    editor->m_textPassword->SetValue("changed-behind-500");
    ASSERT_TRUE(PressOk(*editor, caller));
    EXPECT_EQ(caller.m_actions, std::vector<wxString>{"ok"});
    EXPECT_EQ(FindNamed(m_records, "GitHub")->m_attributes.GetText("password"), "changed-behind-500");
    EXPECT_EQ(FindNamed(Stored(), "GitHub")->m_attributes.GetText("password"), "changed-behind-500");
    editor->Destroy();
    GuiTest::Pump();
}

// A refusal names itself, says what to do, and the editor keeps what was typed.
TEST_F(LostReply, ARefusedSaveSaysWhyAndKeepsTheInput)
{
    Through({});
    AppProperty::SessionId.Set(wxString('x', 40));
    CallerProbe caller;
    EditProbe* editor = OpenEditor(caller, NewSite());
    editor->m_textName->SetValue("Refused");
    ASSERT_TRUE(PressOk(*editor, caller));
    EXPECT_TRUE(caller.m_actions.empty());
    ASSERT_EQ(m_prompts.Messages().size(), 1U);
    EXPECT_TRUE(m_prompts.Messages()[0].text.Contains("not logged in")) << m_prompts.Messages()[0].text;
    EXPECT_TRUE(m_prompts.Messages()[0].text.Contains("Log in again")) << m_prompts.Messages()[0].text;
    EXPECT_EQ(editor->m_textName->GetValue(), "Refused");
    EXPECT_EQ(Logged("update"), 1U);
    editor->Destroy();
    GuiTest::Pump();
}
// A delete whose reply is lost: one "delete" reaches the service, the program reads the vault again,
// sees the entry gone and takes it off the list.
TEST_F(LostReply, ADeleteWhoseReplyIsLostIsSettledByReadingTheVaultAgain)
{
    Through([](const std::string& command, std::size_t)
            { return command == "delete" ? Fault::DropReply : Fault::None; });
    auto* frame = FrameProbe::Create();
    frame->ShowVault(m_records);
    frame->EnableCommands(true, true);
    GuiTest::Pump();
    const long row = FrameProbe::FindRow(frame->m_listsites, "GitHub", 1);
    ASSERT_NE(row, -1);
    FrameProbe::Select(frame->m_listsites, {row});
    m_prompts.QueueButton(wxOK);
    const std::size_t before = frame->m_vault.m_accounts.size();
    frame->Command(wxID_DELETE);
    // Done when the entry leaves the list, or when a message other than the question says why not.
    ASSERT_TRUE(GuiTest::PumpUntil(
        [&]
        {
            return frame->m_vault.m_accounts.size() != before ||
                   (!m_prompts.Messages().empty() &&
                    m_prompts.Messages().back().caption != "Delete Confirmation");
        }));
    EXPECT_EQ(frame->m_vault.m_accounts.size(), before - 1);
    EXPECT_EQ(FindNamed(frame->m_vault, "GitHub"), nullptr);
    EXPECT_EQ(Logged("delete"), 1U);
    EXPECT_EQ(FindNamed(Stored(), "GitHub"), nullptr);
    frame->Close();
    GuiTest::Pump();
}
} // namespace
