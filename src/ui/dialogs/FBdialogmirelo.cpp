#include "ui/dialogs/FBdialogmirelo.h"

#include "PICTURE_MIRELO.xpm"
#include "SMALL_MIRELO.xpm"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

void FBdialogmirelo::OnLostDevice(wxHyperlinkEvent& event)
{
    event.Skip();
}

FBdialogmirelo::FBdialogmirelo(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Mirelo Multifactor Authentication"), wxDefaultPosition, wxSize(730, 300),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, wxBitmap(PICTURE_MIRELO_xpm)), 0,
             wxALL | wxALIGN_CENTER_VERTICAL, 10);

    auto* column = new wxBoxSizer(wxVERTICAL);
    m_textPanel = new wxPanel(this, wxID_ANY);
    m_textPanel->SetBackgroundColour(wxColour(240, 240, 240));
    auto* texts = new wxBoxSizer(wxVERTICAL);
    m_text1 = new wxStaticText(m_textPanel, wxID_ANY,
                               _("1. Run the Korvatin Mirelo application to generate a one time password"));
    m_text2 =
        new wxStaticText(m_textPanel, wxID_ANY,
                         _("2. Paste the one time password in the input box below and click 'Authenticate'"));
    texts->Add(m_text1, 0, wxALL, 5);
    texts->Add(m_text2, 0, wxALL, 5);
    m_textPanel->SetSizer(texts);
    column->Add(m_textPanel, 0, wxEXPAND | wxALL, 5);

    auto* codeRow = new wxBoxSizer(wxHORIZONTAL);
    codeRow->Add(new wxStaticBitmap(this, wxID_ANY, wxBitmap(SMALL_MIRELO_xpm)), 0,
                 wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_code = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(400, -1),
                            wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    m_code->SetToolTip(_("Enter your one time password here"));
    codeRow->Add(m_code, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_authenticate = new wxButton(this, wxID_ANY, _("Authenticate"));
    m_authenticate->SetToolTip(_("Authenticate your one time password"));
    codeRow->Add(m_authenticate, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    column->Add(codeRow, 0, wxEXPAND | wxALL, 5);

    m_lostDevice = new wxHyperlinkCtrl(
        this, wxID_ANY, _("If you lost your Mirelo device, click here to disable Mirelo\n authentication"),
        "about:blank");
    column->Add(m_lostDevice, 0, wxALL, 10);
    row->Add(column, 1, wxEXPAND);
    SetSizer(row);
    Layout();

    m_code->Bind(wxEVT_TEXT_ENTER, &FBdialogmirelo::OnCodeEnter, this);
    m_authenticate->Bind(wxEVT_BUTTON, &FBdialogmirelo::OnAuthenticate, this);
    m_lostDevice->Bind(wxEVT_HYPERLINK, &FBdialogmirelo::OnLostDevice, this);
}
