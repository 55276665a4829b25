/*
 * Exercises the export window from its first defaults to a finished file, with the real settings
 * store and real files in a fresh folder. A test prepares settings, vault and prompt answers,
 * calls Make, fills in the fields and calls Export; the outcome shows in the error markers, in the
 * recorded messages, on disk, and in the reply that reaches m_caller. The encrypted case goes full
 * circle: the written file is opened again through OpenLocalData, with ReadBack as its host, and
 * compared with the entries that went in.
 */
#include "Probes.h"
#include "crypto/Codings.h"
#include "crypto/KeyDerivation.h"
#include "ground/AppProperties.h"
#include "ground/FileHelpers.h"
#include "platform/UserDirs.h"
#include "session/SettingsStore.h"
#include "support/GuiTestMain.h"
#include "support/RecordingPrompts.h"
#include "vault/LocalData.h"
#include "vault/LocalDataHost.h"
#include "vault/VaultParser.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <wx/filename.h>

namespace
{
const wxString Email = "export@example.test";
const wxString Password = "Export-pass-1";

struct ExportFixture : ::testing::Test
{
    void SetUp() override
    {
        // Has to come before DeriveKeyHex, which takes no count of its own. The same 500 shows up
        // later in the header of the encrypted file.
        SetIterationCount(500);
        AppProperty::Email.Set(Email);
        AppProperty::VaultKey.Set(DeriveKeyHex(Email, Password));
        // The settings store is shared by the tests, so choices remembered by an earlier export
        // would change the defaults the next window shows.
        for (const char* key : {"dbrememberexportpass", "dbrememberexport", "dbexportpass", "dbexporttype",
                                "dbexportfiles", "dbexportfilessel"})
            Settings().Remove(key, SettingsStore::All);
        // CreateTempFileName makes a file to reserve a unique name. That file has to go before a
        // folder can take the same name.
        m_folder = wxFileName::CreateTempFileName("export");
        wxRemoveFile(m_folder);
        wxMkdir(m_folder, 0700);
    }
    // Each test calls this once, after putting in place the settings its window should read,
    // because TearDown destroys m_window without checking for null.
    ExportProbe* Make()
    {
        m_request = m_caller.Request("exportdone");
        m_window = new ExportProbe(m_request, &m_vault);
        m_window->Show();
        GuiTest::Pump();
        return m_window;
    }
    void TearDown() override
    {
        m_window->Destroy();
        GuiTest::Pump();
    }
    CallerProbe m_caller;
    wxEVENT m_request;
    Vault m_vault;
    ExportProbe* m_window = nullptr;
    wxString m_folder;
    ScriptedPrompts m_prompts;
};

TEST_F(ExportFixture, FirstUseOffersTheDocumentsDefaults)
{
    ExportProbe* w = Make();
    ASSERT_EQ(w->m_comboLocation->GetCount(), 2u);
    // With nothing remembered, the suggested location is a fixed file name in the user's documents
    // folder, and the encrypted kind is chosen.
    EXPECT_EQ(w->m_comboLocation->GetValue(), UserDirs::DocumentsDir() + "/korvatin_backup_kvs.xml");
    EXPECT_TRUE(w->m_radioEncrypted->GetValue());
    EXPECT_FALSE(w->m_iconPasswordError->IsShown());
}

TEST_F(ExportFixture, EmptyPasswordAloneShowsOnlyItsMarker)
{
    ExportProbe* w = Make();
    // The folder exists, so the location is valid and the empty password is the only thing to
    // mark. No reply reaches the caller, as the window stays open for another try.
    w->m_comboLocation->SetValue(m_folder + "/out.xml");
    w->Export();
    EXPECT_TRUE(w->m_textPasswordError->IsShown());
    EXPECT_EQ(w->m_textPasswordError->GetLabel(), "Please enter your Korvatin master password");
    EXPECT_EQ(w->m_textPassword->GetBackgroundColour(), wxColour("#FFFF00"));
    EXPECT_FALSE(w->m_textLocationError->IsShown());
    EXPECT_TRUE(m_caller.m_actions.empty());
}

TEST_F(ExportFixture, WrongPasswordAndMissingFolderShowTogether)
{
    ExportProbe* w = Make();
    w->m_textPassword->SetValue("wrong");
    // Two mistakes at once: the checks do not stop at the first, so the user sees both markers
    // together. The missing ".xml" is added to the field even though the export is refused.
    w->m_comboLocation->SetValue(m_folder + "/missing/out");
    w->Export();
    EXPECT_EQ(w->m_textPasswordError->GetLabel(),
              "The password entered is not your Korvatin master password.");
    EXPECT_TRUE(w->m_textLocationError->IsShown());
    EXPECT_EQ(w->m_textLocationError->GetLabel(), "Please specify a valid output data file");
    EXPECT_EQ(w->m_comboLocation->GetValue(), m_folder + "/missing/out.xml");
}

TEST_F(ExportFixture, ExtensionRuleOnTheLocationField)
{
    ExportProbe* w = Make();
    // The wrong password keeps Export from writing anything, so one window can serve all three
    // names.
    w->m_textPassword->SetValue("wrong");
    // The extension is accepted as "XML" or "Xml" but not in any mix of cases: "/a.xMl" counts as
    // having none and becomes "/a.xMl.xml".
    for (const auto& [given, shown] : std::vector<std::pair<wxString, wxString>>{
             {"/a.XML", "/a.XML"}, {"/a.Xml", "/a.Xml"}, {"/a.xMl", "/a.xMl.xml"}})
    {
        w->m_comboLocation->SetValue(m_folder + given);
        w->Export();
        EXPECT_EQ(w->m_comboLocation->GetValue(), m_folder + shown) << given;
    }
}

TEST_F(ExportFixture, ExistingFileAsksAndCancelWritesNothing)
{
    const wxString path = m_folder + "/kept.xml";
    const std::string earlier = "earlier backup";
    ASSERT_TRUE(
        WriteBufferToFile(path, reinterpret_cast<const unsigned char*>(earlier.data()), earlier.size()));
    ExportProbe* w = Make();
    w->m_textPassword->SetValue(Password);
    w->m_comboLocation->SetValue(path);
    // The answer is queued before Export runs, because the question is asked and answered inside
    // that call.
    m_prompts.QueueButton(wxCANCEL);
    w->Export();
    const auto messages = m_prompts.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Replace Existing File?");
    EXPECT_EQ(messages[0].text,
              "The file kept.xml already exists.\nAre you sure you would like to replace it?");
    SecureBytes bytes;
    ASSERT_TRUE(ReadFileToBuffer(path, bytes));
    EXPECT_EQ(std::string(ByteView(bytes)), earlier);
    EXPECT_TRUE(m_caller.m_actions.empty());
}

// Reads an export file back as the open window does and keeps the parsed vault.
struct ReadBack : LocalDataHost
{
    // The questions and requests of an interactive open are stubbed out: codes are refused and
    // nothing is sent. The file therefore has to open with the key alone.
    void OpenAgain() override {}
    // Parses with m_key, which must be set before the open starts. If the data never gets here,
    // m_ok stays false and m_message holds what the user would have been told.
    void HandOverData(SecureString data) override { m_ok = ParseXml(data, m_key, m_vault); }
    void OpenProgressWindow() override {}
    void CloseProgressWindow() override {}
    bool AskYubikeyCode(wxString&) override { return false; }
    bool AskMireloCode(bool, wxString&) override { return false; }
    void SendVerifyRequest(const VerifyRequest&) override {}
    void ShowMessage(const wxString& message, const wxString&, long) override { m_message = message; }
    wxString m_key;
    Vault m_vault;
    bool m_ok = false;
    wxString m_message;
};

TEST_F(ExportFixture, EncryptedExportIsReadBackIntoTheSameEntries)
{
    Account site;
    site.m_attributes = {{"aid", "1"},          {"url", "https://example.com/"},
                         {"name", "Example"},   {"group", "Work"},
                         {"username", "alice"}, {"password", "pw-1"},
                         {"extra", "a note"},   {"fav", "1"}};
    Account note;
    note.m_attributes = {
        {"aid", "2"}, {"sn", "1"}, {"url", "http://sn"}, {"name", "Note"}, {"extra", "text"}};
    m_vault.m_accounts = {site, note};
    ExportProbe* w = Make();
    // Given without an extension on purpose: Export adds ".xml", and the later lines look for the
    // file and the remembered setting under the full name.
    const wxString path = m_folder + "/backup";
    w->m_textPassword->SetValue(Password);
    w->m_comboLocation->SetValue(path);
    w->Export();
    GuiTest::PumpUntil([&] { return !m_caller.m_actions.empty(); });
    ASSERT_EQ(m_caller.m_actions, std::vector<wxString>{"exportsuccess"});
    SecureBytes bytes;
    ASSERT_TRUE(ReadFileToBuffer(path + ".xml", bytes));
    // The file begins with the iteration count its key was derived with, the 500 set in SetUp.
    EXPECT_EQ(std::string(ByteView(bytes)).rfind("iterations=500;", 0), 0u);
    EXPECT_EQ(Settings().GetFirst("dbexportfilessel"), path + ".xml");
    // The word "struct" is needed because the function stat has the same name and would hide the
    // type.
    struct stat info
    {
    };
    ASSERT_EQ(stat((path + ".xml").utf8_str(), &info), 0);
    // Read and write for the owner and nothing for group or others, since the file holds the whole
    // vault.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ReadBack reader;
    reader.m_key = AppProperty::VaultKey.Get();
    OpenLocalData(reader.m_key, Email, reader, path + ".xml", Properties());
    ASSERT_TRUE(reader.m_ok) << reader.m_message;
    ASSERT_EQ(reader.m_vault.m_accounts.size(), 2u);
    for (const char* name : {"name", "url", "username", "password", "extra", "group"})
        EXPECT_EQ(reader.m_vault.m_accounts[0].m_attributes.GetText(name), site.m_attributes.GetText(name))
            << name;
    EXPECT_EQ(reader.m_vault.m_accounts[1].m_attributes.GetText("extra"), "text");
}

// For CSV this window only checks the password, completes the path and passes it on with the
// action "exportcsv"; it writes no file. The ".csv" is added after the typed extension, so
// "plain.xml" becomes "plain.xml.csv".
TEST_F(ExportFixture, CsvKindHandsThePathOver)
{
    ExportProbe* w = Make();
    w->m_radioCsv->SetValue(true);
    w->m_textPassword->SetValue(Password);
    w->m_comboLocation->SetValue(m_folder + "/plain.xml");
    w->Export();
    GuiTest::PumpUntil([&] { return !m_caller.m_actions.empty(); });
    ASSERT_EQ(m_caller.m_actions, std::vector<wxString>{"exportcsv"});
    EXPECT_EQ(m_caller.m_paths[0], m_folder + "/plain.xml.csv");
    EXPECT_EQ(Settings().GetFirst("dbexporttype"), "csv");
    EXPECT_FALSE(wxFileName::FileExists(m_folder + "/plain.xml.csv"));
}

TEST_F(ExportFixture, RemovingTheShownLocationRemembersTheNextChoice)
{
    const wxString first = m_folder + "/first.xml";
    const wxString second = m_folder + "/second.xml";
    // "dbexportfiles" holds several values, one per remembered location, while "dbexportfilessel"
    // names the one to show. Both are set before Make, since the window reads them when it opens.
    Settings().Add("dbrememberexport", "1");
    Settings().Add("dbexporttype", "enc");
    Settings().Add("dbexportfiles", first);
    Settings().Add("dbexportfiles", second);
    Settings().Add("dbexportfilessel", first);
    ExportProbe* w = Make();
    ASSERT_EQ(w->m_comboLocation->GetValue(), first);
    wxCommandEvent click(wxEVT_BUTTON, w->m_buttonRemoveLocation->GetId());
    click.SetEventObject(w->m_buttonRemoveLocation);
    w->m_buttonRemoveLocation->GetEventHandler()->ProcessEvent(click);
    // The box is left empty, although "second" is now the remembered choice; the user of this
    // window has to pick again.
    EXPECT_EQ(w->m_comboLocation->GetValue(), "");
    EXPECT_EQ(Settings().GetAll("dbexportfiles"), std::vector<wxString>{second});
    // The list's new first item is the remembered choice the next export window shows.
    EXPECT_EQ(Settings().GetFirst("dbexportfilessel"), second);
}

TEST_F(ExportFixture, RememberPasswordCancelledStaysUnchecked)
{
    ExportProbe* w = Make();
    // Setting the value by code sends no event, so the checkbox event is sent by hand below, after
    // the box is ticked, as with a real click.
    w->m_checkRememberPassword->SetValue(true);
    m_prompts.QueueButton(wxCANCEL);
    wxCommandEvent event(wxEVT_CHECKBOX, w->m_checkRememberPassword->GetId());
    event.SetEventObject(w->m_checkRememberPassword);
    w->m_checkRememberPassword->GetEventHandler()->ProcessEvent(event);
    EXPECT_FALSE(w->m_checkRememberPassword->GetValue());
}
} // namespace
