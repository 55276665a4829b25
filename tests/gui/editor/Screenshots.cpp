/*
 * Builds the editor in its three layouts and the export window in its error state, and saves a
 * picture of each. The windows are opened, captured and destroyed one after the other, so that no
 * earlier window lies over the next. The request carries no callback, as nobody waits for an
 * answer.
 */
#include "Probes.h"
#include "ground/AppProperties.h"
#include "support/GuiTestMain.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/utils.h>

// Not a check: with BRIMEL_SCREENSHOT_DIR set, saves pictures of the editor (site, note, application)
// and of the export window with a marker shown into that folder.
namespace
{
// Moves the window to the corner of the screen and raises it first, so that it is not partly off
// the screen or covered when the picture is taken.
void Save(wxTopLevelWindow* window, const char* name)
{
    window->SetPosition(wxPoint(0, 0));
    window->Raise();
    GuiTest::SaveScreenshot(name, window);
}

TEST(Screenshot, EditorAndExportWindows)
{
    if (!GuiTest::ScreenshotsWanted())
        GTEST_SKIP() << "set BRIMEL_SCREENSHOT_DIR to save pictures of the windows";
    // wxWidgets can write formats such as PNG only after their handlers are registered.
    wxInitAllImageHandlers();
    wxEVENT request;
    Vault records;
    // These accounts exist only to fill the editor's group box with choices.
    for (const char* group : {"Work", "Personal", "Banking"})
    {
        Account a;
        a.m_attributes.Set("group", group);
        records.m_accounts.push_back(a);
    }

    Account site;
    site.m_attributes = {{"aid", "4"},
                         {"url", "https://www.example.com/login"},
                         {"name", "Example"},
                         {"group", "Work"},
                         {"username", "alice@example.com"},
                         {"password", "secret"},
                         {"extra", "Notes"},
                         {"fav", "1"}};
    auto* siteEditor = new EditProbe(request, site, &records);
    siteEditor->Show();
    Save(siteEditor, "editor-site");
    // Destroy works with a delay, so the window is hidden at once and then really deleted by the
    // pump below.
    siteEditor->Hide();
    siteEditor->Destroy();
    GuiTest::Pump();

    Account note;
    note.m_attributes = {
        {"sn", "1"}, {"name", "Wi-Fi"}, {"group", "Personal"}, {"extra", "Network: home\nKey: ..."}};
    auto* noteEditor = new EditProbe(request, note, &records);
    noteEditor->Show();
    Save(noteEditor, "editor-note");
    noteEditor->Hide();
    noteEditor->Destroy();
    GuiTest::Pump();

    Account app;
    app.m_application = true;
    app.m_attributes = {{"appaid", "8"},
                        {"appname", "C:\\Tools\\client.exe"},
                        {"name", "Client"},
                        {"username", "bob"},
                        {"password", "pw"}};
    auto* appEditor = new EditProbe(request, app, &records);
    appEditor->Show();
    Save(appEditor, "editor-application");
    appEditor->Hide();
    appEditor->Destroy();
    GuiTest::Pump();

    AppProperty::Email.Set("shot@example.test");
    // A made-up key that "wrong" does not lead to, so the password marker appears. The folder does
    // not exist either, so both markers are in the picture and nothing is written.
    AppProperty::VaultKey.Set(wxString(64, 'c'));
    Vault vault;
    auto* exporter = new ExportProbe(request, &vault);
    exporter->Show();
    exporter->m_textPassword->SetValue("wrong");
    exporter->m_comboLocation->SetValue("/no/such/folder/backup.xml");
    exporter->Export();
    Save(exporter, "export-markers");
    exporter->Destroy();
    GuiTest::Pump();
}
} // namespace
