#include "ui/dialogs/FBdialogyubikey.h"

#include "PICTURE_YUBIKEY.xpm"
#include "SMALL_YUBIKEY.xpm"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

void FBdialogyubikey::OnLostDevice(wxHyperlinkEvent& event)
{
    event.Skip();
}

FBdialogyubikey::FBdialogyubikey(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("YubiKey Multifactor Authentication"), wxDefaultPosition, wxSize(730, 300),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_picture = new wxStaticBitmap(this, wxID_ANY, wxBitmap(PICTURE_YUBIKEY_xpm));
    row->Add(m_picture, 0, wxALL | wxALIGN_CENTER_VERTICAL, 10);

    auto* column = new wxBoxSizer(wxVERTICAL);
    m_textPanel = new wxPanel(this, wxID_ANY);
    m_textPanel->SetBackgroundColour(wxColour(240, 240, 240));
    auto* texts = new wxBoxSizer(wxVERTICAL);
    m_text1 =
        new wxStaticText(m_textPanel, wxID_ANY,
                         _("1. Insert your YubiKey in the USB-port with the USB-contact facing upward"));
    m_text2 = new wxStaticText(m_textPanel, wxID_ANY,
                               _("2. Wait until your YubiKey touch-button shines with a steady light"));
    m_text3 = new wxStaticText(m_textPanel, wxID_ANY,
                               _("3. Hold your fingertip on the touch-button for 2 seconds"));
    for (wxStaticText* text : {m_text1, m_text2, m_text3})
        texts->Add(text, 0, wxALL, 5);
    m_textPanel->SetSizer(texts);
    column->Add(m_textPanel, 0, wxEXPAND | wxALL, 5);

    auto* codeRow = new wxBoxSizer(wxHORIZONTAL);
    m_smallPicture = new wxStaticBitmap(this, wxID_ANY, wxBitmap(SMALL_YUBIKEY_xpm));
    codeRow->Add(m_smallPicture, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_yubikeyCode = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(400, -1),
                                   wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    m_yubikeyCode->SetMaxLength(44);
    codeRow->Add(m_yubikeyCode, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_googleCode =
        new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(400, -1), wxTE_PROCESS_ENTER);
    m_googleCode->SetMaxLength(44);
    m_googleCode->Hide();
    codeRow->Add(m_googleCode, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_authenticate = new wxButton(this, wxID_ANY, _("Authenticate"));
    m_authenticate->SetToolTip(_("Authenticate your one time password"));
    codeRow->Add(m_authenticate, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    column->Add(codeRow, 0, wxEXPAND | wxALL, 5);

    m_lostDevice = new wxHyperlinkCtrl(
        this, wxID_ANY, _("If you lost your YubiKey device, click here to disable YubiKey authentication"),
        "about:blank");
    column->Add(m_lostDevice, 0, wxALL, 10);
    row->Add(column, 1, wxEXPAND);
    SetSizer(row);
    Layout();

    m_yubikeyCode->Bind(wxEVT_TEXT_ENTER, &FBdialogyubikey::OnCodeEnter, this);
    m_googleCode->Bind(wxEVT_TEXT_ENTER, &FBdialogyubikey::OnCodeEnter, this);
    m_authenticate->Bind(wxEVT_BUTTON, &FBdialogyubikey::OnAuthenticate, this);
    m_lostDevice->Bind(wxEVT_HYPERLINK, &FBdialogyubikey::OnLostDevice, this);
}
