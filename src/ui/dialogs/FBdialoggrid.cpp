#include "ui/dialogs/FBdialoggrid.h"

#include "PICTURE_GRID.xpm"
#include "SMALL_GRID.xpm"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

void FBdialoggrid::OnLostDevice(wxHyperlinkEvent& event)
{
    event.Skip();
}

FBdialoggrid::FBdialoggrid(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Grid Multifactor Authentication"), wxDefaultPosition, wxSize(730, 300),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, wxBitmap(PICTURE_GRID_xpm)), 0,
             wxALL | wxALIGN_CENTER_VERTICAL, 10);

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* textPanel = new wxPanel(this, wxID_ANY);
    textPanel->SetBackgroundColour(wxColour(240, 240, 240));
    auto* texts = new wxBoxSizer(wxVERTICAL);
    texts->Add(new wxStaticText(
                   textPanel, wxID_ANY,
                   _("For each coordinate listed below, find the value on your grid and enter the value.")),
               0, wxALL, 5);
    textPanel->SetSizer(texts);
    column->Add(textPanel, 0, wxEXPAND | wxALL, 5);

    auto* cellRow = new wxBoxSizer(wxHORIZONTAL);
    cellRow->Add(new wxStaticBitmap(this, wxID_ANY, wxBitmap(SMALL_GRID_xpm)), 0,
                 wxALL | wxALIGN_CENTER_VERTICAL, 5);
    const char* const defaults[] = {"A0", "B0", "C0", "D0"};
    for (std::size_t i = 0; i < m_cells.size(); ++i)
    {
        m_labels[i] = new wxStaticText(this, wxID_ANY, defaults[i]);
        cellRow->Add(m_labels[i], 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        m_cells[i] = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(30, -1),
                                    wxTE_PASSWORD | (i == 0 ? wxTE_PROCESS_ENTER : 0));
        m_cells[i]->SetMaxLength(1);
        cellRow->Add(m_cells[i], 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    }
    m_cells[0]->SetToolTip(_("Enter your one time password here"));
    m_authenticate = new wxButton(this, wxID_ANY, _("Authenticate"));
    m_authenticate->SetToolTip(_("Authenticate your one time password"));
    cellRow->Add(m_authenticate, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    column->Add(cellRow, 0, wxEXPAND | wxALL, 5);

    m_lostDevice = new wxHyperlinkCtrl(
        this, wxID_ANY, _("If you lost your grid, click here to disable grid authentication"), "about:blank");
    column->Add(m_lostDevice, 0, wxALL, 10);
    row->Add(column, 1, wxEXPAND);
    SetSizer(row);
    Layout();

    m_cells[0]->Bind(wxEVT_TEXT, &FBdialoggrid::OnCellChanged1, this);
    m_cells[1]->Bind(wxEVT_TEXT, &FBdialoggrid::OnCellChanged2, this);
    m_cells[2]->Bind(wxEVT_TEXT, &FBdialoggrid::OnCellChanged3, this);
    m_cells[3]->Bind(wxEVT_TEXT, &FBdialoggrid::OnCellChanged4, this);
    m_cells[0]->Bind(wxEVT_TEXT_ENTER, &FBdialoggrid::OnAuthenticate, this);
    m_authenticate->Bind(wxEVT_BUTTON, &FBdialoggrid::OnAuthenticate, this);
    m_lostDevice->Bind(wxEVT_HYPERLINK, &FBdialoggrid::OnLostDevice, this);
}
