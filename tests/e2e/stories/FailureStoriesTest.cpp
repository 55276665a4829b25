// What the user sees when something goes wrong: nothing shown so far is lost.
#include "StoryDriver.h"

#include "crypto/FieldCipher.h"
#include "crypto/KeyDerivation.h"
#include "support/GuiTestMain.h"

#include <wx/stattext.h>

#include <fstream>

namespace
{
using Story::DemoEmail;

// Provokes failures while logging in and while opening local files, then checks what the user is
// left with. The log-in stories expect the open window to stay, with a marker or a message; the
// file story logs in first and compares the site list before and after each bad file.
// WriteDataFile puts those files into the test's home folder.
class FailureStories : public Story::Fixture
{
  protected:
    wxString WriteDataFile(const char* name, const std::string& content)
    {
        const wxString path = Home() + "/" + name;
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before its path is handed out.
        std::ofstream(path.utf8_string(), std::ios::binary) << content;
        return path;
    }
};
} // namespace

TEST_F(FailureStories, WrongPasswordMarksThePasswordField)
{
    EXPECT_FALSE(LogIn(DemoEmail, "not the password"));
    wxTopLevelWindow* window = TaskWindow(TaskKind::Open);
    ASSERT_NE(window, nullptr);
    auto* marker = Control<wxStaticText>(window, "passworderror");
    EXPECT_TRUE(marker->IsShown());
    EXPECT_FALSE(marker->GetLabel().empty());
    EXPECT_FALSE(Main()->DataCommandsEnabled());
}

TEST_F(FailureStories, StoppedServiceGivesTheConnectivityMessage)
{
    // Stopped before the log-in, so its requests find no service.
    m_server->Stop();
    EXPECT_FALSE(LogIn(DemoEmail, DemoPassword));
    ASSERT_FALSE(m_answers->Seen().empty());
    EXPECT_TRUE(m_answers->SawMessage("frameopen(")) << m_answers->Seen().back().m_message;
    EXPECT_NE(TaskWindow(TaskKind::Open), nullptr);
    EXPECT_EQ(TaskWindow(TaskKind::Progress), nullptr);
}

TEST_F(FailureStories, CorruptLocalFileAndMalformedDocumentKeepTheVaultOnScreen)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword));
    const std::vector<wxString> shown = SiteNames();

    // Begins like a real encrypted export, but what follows the header is plain text, so the
    // failure comes from decryption.
    const wxString corrupt = WriteDataFile("corrupt_kvs.xml", "iterations=500;this is not a vault at all");
    EXPECT_FALSE(OpenFile(DemoEmail, DemoPassword, corrupt));
    ASSERT_FALSE(m_answers->Seen().empty());
    EXPECT_EQ(m_answers->Seen().back().m_title, "Decryption Failed");
    EXPECT_EQ(SiteNames(), shown);
    // The failed attempt's window is closed so the next OpenFile starts with a new one.
    wxGetApp().CloseTaskWindow(TaskKind::Open);
    GuiTest::Pump();

    // Decrypts with the right key, but the document inside is broken.
    const std::string key = DeriveKeyHex(DemoEmail, DemoPassword).utf8_string();
    const wxString malformed =
        WriteDataFile("malformed_kvs.xml",
                      "iterations=500;" + Encrypt(key, "<?xml version=\"1.0\"?>\n<response><accounts"));
    // The result is not checked here; what counts is that the list and the commands stay as they
    // were.
    OpenFile(DemoEmail, DemoPassword, malformed);
    EXPECT_EQ(SiteNames(), shown);
    EXPECT_TRUE(Main()->DataCommandsEnabled());
}
