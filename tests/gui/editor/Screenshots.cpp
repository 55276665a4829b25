#include "Probes.h"
#include "app/PropertyStore.h"
#include "support/GuiTestMain.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>

// Not a check: with BRIMEL_SCREENSHOT_DIR set, saves pictures of the editor (site, note, application)
// and of the export window with a marker shown into that folder.
namespace
{
void Save(wxTopLevelWindow* window, const wxString& file)
{
    window->SetPosition(wxPoint(0, 0));
    window->Raise();
    for (int i = 0; i < 20; ++i)
    {
        GuiTest::Pump();
        wxMilliSleep(20);
    }
    const wxRect rect = window->GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height);
    wxMemoryDC memory(bitmap);
    wxScreenDC screen;
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    memory.SelectObject(wxNullBitmap);
    bitmap.ConvertToImage().SaveFile(file, wxBITMAP_TYPE_PNG);
}

TEST(Screenshot, EditorAndExportWindows)
{
    const char* dir = std::getenv("BRIMEL_SCREENSHOT_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "set BRIMEL_SCREENSHOT_DIR to save pictures of the windows";
    wxInitAllImageHandlers();
    const wxString folder = wxString::FromUTF8(dir);
    wxEVENT request;
    Vault records;
    for (const char* group : {"Work", "Personal", "Banking"})
    {
        Account a;
        a.m_attributes["group"] = group;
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
    Save(siteEditor, folder + "/editor-site.png");
    siteEditor->Destroy();

    Account note;
    note.m_attributes = {
        {"sn", "1"}, {"name", "Wi-Fi"}, {"group", "Personal"}, {"extra", "Network: home\nKey: ..."}};
    auto* noteEditor = new EditProbe(request, note, &records);
    noteEditor->Show();
    Save(noteEditor, folder + "/editor-note.png");
    noteEditor->Destroy();

    Account app;
    app.m_application = true;
    app.m_attributes = {{"appaid", "8"},
                        {"appname", "C:\\Tools\\client.exe"},
                        {"name", "Client"},
                        {"username", "bob"},
                        {"password", "pw"}};
    auto* appEditor = new EditProbe(request, app, &records);
    appEditor->Show();
    Save(appEditor, folder + "/editor-application.png");
    appEditor->Destroy();

    Properties().SetString("email", "shot@example.test");
    Properties().SetString("keyhex", wxString(64, 'c'));
    Vault vault;
    auto* exporter = new ExportProbe(request, &vault);
    exporter->Show();
    exporter->m_textPassword->SetValue("wrong");
    exporter->m_comboLocation->SetValue("/no/such/folder/backup.xml");
    exporter->Export();
    Save(exporter, folder + "/export-markers.png");
    exporter->Destroy();
    GuiTest::Pump();
}
} // namespace
