// Exporting the vault, opening the encrypted export from disk, and reading the CSV export.
#include "StoryDriver.h"

#include "ground/FileHelpers.h"
#include "session/SettingsStore.h"
#include "support/DamagedWrites.h"
#include "support/GuiTestMain.h"
#include "support/ProgramRunner.h"
#include "support/RefusingFolders.h"
#include "ui/main/FBframe.h"
#include "vault/ListModel.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
using Story::DemoEmail;

class ExportStories : public Story::Fixture
{
  protected:
    // Fills in the export window and presses Export; true once the window has closed.
    bool PressExport(const char* kind, const wxString& path)
    {
        Command(IdMenuExport);
        wxTopLevelWindow* window = TaskWindow(TaskKind::Export);
        EXPECT_NE(window, nullptr);
        if (window == nullptr)
            return false;
        Choose(Control<wxRadioButton>(window, kind));
        Control<wxTextCtrl>(window, "password")->SetValue(DemoPassword);
        Control<wxComboBox>(window, "location")->SetValue(path);
        Click(Control<wxButton>(window, "export"));
        return WaitClosed(TaskKind::Export);
    }

    // Exports through the export window; true once it reported success, with what it verified, and closed.
    bool Export(const char* kind, const wxString& path)
    {
        const Vault& vault = Main()->ShownVault();
        std::size_t entries = 0, folders = 0;
        for (const Account& account : vault.m_accounts)
            entries += !IsGroupPlaceholder(account);
        for (const Share& share : vault.m_shares)
            folders += !share.m_key.empty();
        const wxString verified = wxString::Format(
            "Your data was successfully exported.\nExported and verified: %zu entries, %zu shared "
            "folders",
            entries, folders);
        return PressExport(kind, path) && m_answers->SawMessage("Your data was successfully exported.") &&
               m_answers->SawMessage(verified);
    }
};

// Reads a CSV file with Python's csv module: one line per record, fields joined by "\x1f".
std::vector<std::string> ReadCsvWithPython(const std::string& path)
{
    const std::string script = "import csv,sys\n"
                               "for row in csv.reader(open(sys.argv[1], newline='', encoding='utf-8')):\n"
                               "    print('\\x1f'.join(row).replace('\\n', '\\\\n'))\n";
    const ProgramResult python =
        RunCapture({"python3", "-c", script, path}, {}, ProgramOptions().SearchPath());
    EXPECT_EQ(python.exit, 0) << python.errors;
    std::vector<std::string> lines;
    std::istringstream stream(python.output);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}
} // namespace

// The written file is read back before the export counts: one damaged between the write and the check
// fails with the difference named, is removed, and the older file of that name stays as it was.
TEST_F(ExportStories, AnExportDamagedAfterTheWriteFailsAndKeepsTheOlderFile)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword));
    for (const char* kind : {"encrypted", "csv"})
    {
        const wxString path = Home() + (kind == std::string("csv") ? "/older.csv" : "/older.xml");
        const std::string older = "an older backup\n";
        ASSERT_TRUE(
            WriteBufferToFile(path, reinterpret_cast<const unsigned char*>(older.data()), older.size()));
        const std::size_t seenBefore = m_answers->Seen().size();
        {
            // The replace question is answered OK; the export window stays open after the failure.
            const DamagedWrites damage;
            EXPECT_FALSE(PressExport(kind, path)) << kind;
        }
        EXPECT_EQ(TaskWindow(TaskKind::Progress), nullptr) << kind;
        ASSERT_NE(TaskWindow(TaskKind::Export), nullptr) << kind;
        ASSERT_EQ(m_answers->Seen().size(), seenBefore + 2) << m_answers->Transcript();
        const Story::Shown& failure = m_answers->Seen().back();
        EXPECT_EQ(failure.m_title, "Export Not Verified") << kind;
        EXPECT_TRUE(failure.m_message.StartsWith("The export could not be verified: ")) << failure.m_message;
        EXPECT_TRUE(failure.m_message.Contains("an earlier file of that name is unchanged"))
            << failure.m_message;
        EXPECT_FALSE(m_answers->SawMessage("Your data was successfully exported.")) << kind;

        std::ifstream kept(path.utf8_string(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), older) << kind;
        wxArrayString leftovers;
        wxDir::GetAllFiles(Home(), &leftovers, wxFileName(path).GetFullName() + ".*", wxDIR_FILES);
        EXPECT_TRUE(leftovers.empty()) << leftovers[0];
    }
    Click(Control<wxButton>(TaskWindow(TaskKind::Export), "cancel"));
    EXPECT_TRUE(WaitClosed(TaskKind::Export));
}

// A disk that refuses the export (read-only, full): the message names the file and the system's
// cause, the export window stays open for another try, and the earlier file stays as it was.
TEST_F(ExportStories, AnExportTheDiskRefusesNamesTheCauseAndKeepsTheEarlierFile)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword));
    for (const RefusingFolder::Kind disk : RefusingFolder::PossibleKinds())
        for (const char* kind : {"encrypted", "csv"})
        {
            const wxString folder =
                Home() + wxString::Format("/refusing-%d-%s", static_cast<int>(disk), kind);
            const wxString name = kind == std::string("csv") ? "older.csv" : "older.xml";
            const RefusingFolder refusing(disk, folder, name.utf8_string(), "an older backup\n");
            ASSERT_TRUE(refusing.Ready());
            const wxString path = folder + "/" + name;
            const std::size_t seenBefore = m_answers->Seen().size();
            EXPECT_FALSE(PressExport(kind, path)) << kind;
            EXPECT_EQ(TaskWindow(TaskKind::Progress), nullptr) << kind;
            ASSERT_NE(TaskWindow(TaskKind::Export), nullptr) << kind;
            ASSERT_EQ(m_answers->Seen().size(), seenBefore + 2) << m_answers->Transcript();
            const Story::Shown& failure = m_answers->Seen().back();
            EXPECT_EQ(failure.m_title, "Export Failed") << kind;
            EXPECT_EQ(failure.m_message, path + " could not be written: " + refusing.Cause() +
                                             ".\nAn earlier file of that name is unchanged.")
                << kind;
            std::ifstream kept(path.utf8_string(), std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an older backup\n") << kind;
            Click(Control<wxButton>(TaskWindow(TaskKind::Export), "cancel"));
            EXPECT_TRUE(WaitClosed(TaskKind::Export));
        }
}

TEST_F(ExportStories, EncryptedExportOpensFromDiskWithTheRememberedEmailAndCsvReadsBack)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword, true));
    const std::vector<wxString> shown = SiteNames();

    const wxString backup = Home() + "/backup_kvs.xml";
    ASSERT_TRUE(Export("encrypted", backup));
    std::ifstream written(backup.utf8_string(), std::ios::binary);
    std::string head(15, '\0');
    written.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, "iterations=500;");

    // What the next start reads from disk remembers the e-mail address.
    SettingsStore onDisk(SettingsStore::DefaultPath());
    onDisk.Load();
    EXPECT_NE(onDisk.GetFirst("dbemailpasssel").Find(DemoEmail), wxNOT_FOUND);

    Command(IdMenuOpen);
    wxTopLevelWindow* window = TaskWindow(TaskKind::Open);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Control<wxComboBox>(window, "email")->GetValue(), DemoEmail);
    ASSERT_TRUE(OpenFile(wxEmptyString, DemoPassword, backup));
    EXPECT_EQ(SiteNames(), shown);

    // The CSV export, read by an independent reader.
    const wxString csvPath = Home() + "/backup_kvs.csv";
    ASSERT_TRUE(Export("csv", csvPath));
    const std::vector<std::string> rows = ReadCsvWithPython(csvPath.utf8_string());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "url\x1fusername\x1fpassword\x1f"
                       "extra\x1fname\x1fgrouping\x1f"
                       "fav");
    // Every entry on screen is a record (group markers of the shared folders come on top).
    EXPECT_GE(rows.size(), shown.size() + 1);
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        "http://forum.weather.example.net/\x1fstormchaser\x1f"
                        "cumulus-12\x1f\x1fWeather forum\x1f(none)\x1f"
                        "0"),
              rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        "http://sn\x1f\x1f\x1f"
                        "SSID: DoeNet\\nKey: correct-horse-battery-staple\x1fWi-Fi at home\x1fHome\x1f"
                        "0"),
              rows.end());
}
