/*
 * Drives the account editor through its own controls and save handler, and checks what it refuses,
 * what it writes into the record and how it ends a wait for the service. SiteEditor installs
 * scripted prompts and opens the editor on one sample site; a test then changes fields, calls
 * Save, and reads the recorded messages and the editor's Record. Tests of other layouts build an
 * EditProbe of their own and destroy it themselves. The request pool and the diagnostics log
 * belong to the whole process, so the test that stops the pool must start it again.
 */
#include "Probes.h"
#include "ground/AppProperties.h"
#include "ground/Diagnostics.h"
#include "ground/PropertyStore.h"
#include "session/Login.h"
#include "support/GuiTestMain.h"
#include "support/RecordingPrompts.h"
#include "ui/app/App.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
// The password stands in three places: the account's attribute, the form's "p" attribute and the
// value of its password field. ChangedPasswordFollowsIntoTheMatchingFormField relies on all three
// starting out equal.
Account Site()
{
    Account a;
    a.m_attributes = {{"aid", "11"},         {"url", "https://example.com/"}, {"name", "Example"},
                      {"group", "Work"},     {"username", "alice"},           {"password", "old-pass"},
                      {"sharefolderid", "9"}};
    FieldGroup form;
    form.m_attributes = {{"u", "alice"}, {"p", "old-pass"}};
    form.m_fields = {{{"type", "text"}, {"value", "alice"}}, {{"type", "password"}, {"value", "old-pass"}}};
    a.m_fieldGroups.push_back(form);
    return a;
}

// Folder 9 gives the site's "sharefolderid" something to resolve to. The second account matters
// for its group: "Work" and "Alpha" are the two choices that the group box has to offer.
Vault Records()
{
    Vault vault;
    Share folder;
    folder.m_id = "9";
    folder.m_name = "Team";
    folder.m_key = wxString(64, 'a');
    vault.m_shares.push_back(folder);
    vault.m_accounts.push_back(Site());
    Account other;
    other.m_attributes = {{"aid", "12"}, {"group", "Alpha"}};
    vault.m_accounts.push_back(other);
    return vault;
}

// The saving tests edit the site of `m_records` with the prompts scripted; the editor goes after
// the test.
class Editor : public testing::Test
{
  protected:
    // Must run before Messages, which reads the optional prompts without a check. The editor gets
    // the address of m_records, not a copy made here, so the vault has to stay in place until
    // TearDown has destroyed the window.
    EditProbe* SiteEditor()
    {
        m_prompts.emplace();
        m_editor = new EditProbe(m_request, Site(), &m_records);
        return m_editor;
    }
    void TearDown() override
    {
        // Destroying a top-level window only schedules its deletion. The pump lets that happen
        // now, while the vault and the prompts of the fixture still exist.
        if (m_editor != nullptr)
            m_editor->Destroy();
        GuiTest::Pump();
    }

    std::vector<RecordingPrompts::Message> Messages() const { return m_prompts->Messages(); }

    Vault m_records = Records();
    std::optional<ScriptedPrompts> m_prompts;
    wxEVENT m_request;
    // Stays null in tests that never call SiteEditor, which is why TearDown checks it.
    EditProbe* m_editor = nullptr;
};

TEST_F(Editor, NoteLayoutHidesSiteFieldsAndGrowsNotes)
{
    CallerProbe caller;
    Account note;
    note.m_attributes = {{"sn", "1"}};
    wxEVENT request = caller.Request("editdone");
    auto* editor = new EditProbe(request, note);
    editor->Show();
    GuiTest::Pump();
    EXPECT_EQ(editor->GetTitle(), "Add Secure Note");
    EXPECT_FALSE(editor->m_textUrl->IsShown());
    EXPECT_FALSE(editor->m_textPassword->IsShown());
    EXPECT_FALSE(editor->m_checkFavorite->IsShown());
    // Under a window manager the window gets its size a little after it is shown.
    EXPECT_TRUE(GuiTest::PumpUntil([&] { return editor->m_textNotes->GetSize().y >= 140; }))
        << editor->m_textNotes->GetSize().y;
    // Closing without a save still answers the caller, under the callback name given in the
    // request and with the action "ok". The events are pumped until that answer lands, or the
    // checks below could look too early.
    editor->Close();
    GuiTest::PumpUntil([&] { return !caller.m_actions.empty(); });
    EXPECT_EQ(caller.m_commands, std::vector<wxString>{"editdone"});
    EXPECT_EQ(caller.m_actions, std::vector<wxString>{"ok"});
    editor->Destroy();
    GuiTest::Pump();
}

TEST_F(Editor, TitlesGroupsAndApplicationLabel)
{
    Vault records = Records();
    wxEVENT request;
    auto* site = new EditProbe(request, Site(), &records);
    EXPECT_EQ(site->GetTitle(), "Edit Site Information");
    // The vault lists the "Work" site first, yet "Alpha" is expected as item 0: the choices come
    // sorted, not in vault order.
    ASSERT_EQ(site->m_comboGroup->GetCount(), 2u);
    EXPECT_EQ(site->m_comboGroup->GetString(0), "Alpha");
    EXPECT_EQ(site->m_comboGroup->GetValue(), "Work");
    site->Destroy();
    Account xmlForm = Site(); // the XML form names the entry by "id"
    xmlForm.m_attributes.Erase("aid");
    xmlForm.m_attributes.Set("id", "11");
    auto* existing = new EditProbe(request, xmlForm, &records);
    EXPECT_EQ(existing->GetTitle(), "Edit Site Information");
    existing->Destroy();
    // An application has no URL, so the editor reuses that row: the label changes and the box
    // holds "appname".
    Account app;
    app.m_application = true;
    app.m_attributes = {{"appaid", "3"}, {"appname", "tool.exe"}};
    auto* application = new EditProbe(request, app);
    EXPECT_EQ(application->GetTitle(), "Edit Application Information");
    EXPECT_EQ(application->m_labelUrl->GetLabel(), "Application");
    EXPECT_EQ(application->m_textUrl->GetValue(), "tool.exe");
    application->Destroy();
    GuiTest::Pump();
}

TEST_F(Editor, EmptyNameIsRefusedBeforeTheFolderCheck)
{
    // Gives the save two reasons to be refused, a read-only folder and, below, an empty name. The
    // single message about the name shows that the name is checked first and ends the save.
    m_records.m_shares[0].m_readOnly = true;
    EditProbe* editor = SiteEditor();
    editor->m_textName->SetValue("");
    editor->Save();
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "You must enter a name.");
    EXPECT_EQ(messages[0].caption, "Message");
    EXPECT_EQ(editor->Record().m_attributes.GetText("name"), "Example");
}

TEST_F(Editor, MovingOutOfAFolderIsRefusedAndChangesNothing)
{
    EditProbe* editor = SiteEditor();
    // The site belongs to folder 9, named "Team". A group outside "Team" would take it out of the
    // folder, so the save stops and the record keeps its old group.
    editor->m_comboGroup->SetValue("Elsewhere");
    editor->Save();
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(
        messages[0].text.StartsWith("ERROR: You are not allowed to move sites out of shared folders."));
    EXPECT_EQ(editor->Record().m_attributes.GetText("group"), "Work");
}

TEST_F(Editor, ChangedPasswordFollowsIntoTheMatchingFormField)
{
    AppProperty::VaultKey.Set(wxString(64, 'b'));
    EditProbe* editor = SiteEditor();
    // The part before the backslash is the folder's name, so the site stays inside folder 9 and
    // the save goes through with "newsharefolderid" set to 9.
    editor->m_comboGroup->SetValue("Team\\Sub");
    editor->m_textPassword->SetValue("new-pass");
    // The literal is split after \xbc because the "c" that follows is a hex digit and would be
    // read as part of the escape. Only the host is converted: "bücher" becomes "xn--bcher-kva" and
    // "/x" stays.
    editor->m_textUrl->SetValue(wxString::FromUTF8("https://b\xc3\xbc"
                                                   "cher.example/x"));
    editor->Save();
    const Account& saved = editor->Record();
    EXPECT_EQ(saved.m_fieldGroups[0].m_fields[1].GetText("value"), "new-pass");
    EXPECT_EQ(saved.m_fieldGroups[0].m_attributes.GetText("p"), "new-pass");
    EXPECT_EQ(saved.m_attributes.GetText("password"), "new-pass");
    EXPECT_EQ(saved.m_attributes.GetText("url"), "https://xn--bcher-kva.example/x");
    EXPECT_EQ(saved.m_attributes.GetText("group"), "Team\\Sub");
    EXPECT_EQ(saved.m_attributes.GetText("newsharefolderid"), "9");
}
// A save whose request cannot be queued, and one whose request fails on the way, both end the wait
// with the connectivity message; a failure that brought no reply reports no missing document.
TEST_F(Editor, FailedRequestsCloseTheProgressWindowAndSaySo)
{
    AppProperty::VaultKey.Set(wxString(64, 'b'));
    EditProbe* editor = SiteEditor();
    editor->m_comboGroup->SetValue("Team"); // stays in its folder
    // With the pool stopped the request cannot be queued. It is started again before the checks,
    // so a failing assertion cannot leave later tests without a pool.
    wxGetApp().StopRequestPool();
    editor->Save();
    GuiTest::Pump();
    wxGetApp().StartRequestPool();
    EXPECT_EQ(wxGetApp().GetTaskWindow(TaskKind::Progress), nullptr);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].caption, "Internet Connectivity Failure");

    // Empties the log, so that the search for "xmldata" below sees only what this reply causes.
    Diagnostics::ResetForTests();
    // No save is running here, so the window is opened by hand; without it the null check in
    // handOver would pass whatever the handler does.
    wxGetApp().OpenProgressWindow();
    wxEVENT failed(ReceiverEdit);
    failed.SetString("cmd", "updateack");
    failed.SetLong("rc", 2);
    failed.SetString("errordesc", "Could not connect");
    // The reply ends the wait: the progress window goes.
    auto handOver = [&]
    {
        editor->OnUploadReply(failed);
        GuiTest::Pump();
        EXPECT_EQ(wxGetApp().GetTaskWindow(TaskKind::Progress), nullptr);
    };
    handOver();
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_TRUE(Messages()[1].text.EndsWith("Error: Could not connect"));
    for (const wxString& entry : Diagnostics::BufferedEntries())
        EXPECT_FALSE(entry.Contains("xmldata")) << entry;

    // A reply that arrived but could not be read is no connection failure.
    wxGetApp().OpenProgressWindow();
    // The event still carries rc 2 from before. This flag alone turns the report from a
    // connectivity failure into an unreadable reply, and the new "errordesc" is not shown to the
    // user.
    failed.SetLong("replyunreadable", 1);
    failed.SetString("errordesc", "XML parse error row=1 col=1 desc=");
    handOver();
    ASSERT_EQ(Messages().size(), 3u);
    EXPECT_EQ(Messages()[2].caption, "Unknown Error");
    EXPECT_EQ(Messages()[2].text, UnreadableReplyText());
    Diagnostics::ResetForTests();
}
} // namespace
