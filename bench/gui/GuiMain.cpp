#include "BenchSupport.h"

#include "ui/app/App.h"

#include <wx/app.h>
#include <wx/init.h>

// The windows reach the application object through wxGetApp(); the window figures run a plain wxApp
// and never take those paths.
wxIMPLEMENT_APP_NO_MAIN(App);

// The main of the window figures (run under Xvfb): the GUI is initialised before any benchmark makes
// its window.
int main(int argc, char** argv)
{
    wxApp::SetInstance(new wxApp());
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit())
        return 1;
    const int status = RunBenchmarks(argc, argv);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
