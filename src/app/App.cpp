/*
 * Opens an empty top-level frame after wxApp's own start-up has succeeded.
 */
#include "app/App.h"

#include <wx/frame.h>

bool App::OnInit()
{
    if (!wxApp::OnInit())
        return false;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Korvatin Brimel");
    frame->Show();
    SetTopWindow(frame);
    return true;
}
