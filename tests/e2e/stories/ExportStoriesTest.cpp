// Exporting the vault, opening the encrypted export from disk, and reading the CSV export.
#include "StoryDriver.h"

#include "session/SettingsStore.h"
#include "support/GuiTestMain.h"
#include "support/ProgramRunner.h"
#include "ui/main/FBframe.h"

#include <wx/button.h>
#include <wx/combobox.h>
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
    // Exports through the export window; true once it reported success and closed.
    bool Export(const char* kind, const wxString& path)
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
        return WaitClosed(TaskKind::Export) && m_answers->SawMessage("Your data was successfully exported.");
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
