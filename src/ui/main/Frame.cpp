#include "ui/main/Frame.h"

#include <wx/panel.h>
#include <wx/statusbr.h>

Frame::Frame()
    : wxFrame(nullptr, wxID_ANY, _("Korvatin Brimel - Your Passwords, Encrypted"), wxDefaultPosition,
              wxSize(985, 600))
{
    SetBackgroundColour(*wxWHITE);
    auto* panel = new wxPanel(this);
    panel->SetBackgroundColour(*wxWHITE);
    CreateStatusBar(2);
    const int widths[] = {-1, 200};
    SetStatusWidths(2, widths);
    EnableCommands(false, false);
    CentreOnScreen(wxBOTH);
}

void Frame::OnMenuOpen(wxCommandEvent&)
{
    // The open window and the application object's OpenOpenWindow come with the open-window work.
}

void Frame::EnableCommands(bool enabled, bool editable)
{
    m_enabled = enabled;
    m_editable = editable;
}
