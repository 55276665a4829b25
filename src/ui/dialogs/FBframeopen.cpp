#include "ui/dialogs/FBframeopen.h"

#include "ground/PropertyStore.h"
#include "session/Login.h"
#include "ui/ControlNames.h"

#include "BANNER_OPEN.xpm"
#include "ICON_ERROR.xpm"
#include "ICON_REMOVE.xpm"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filepicker.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
// The service's displayed site name: the host of the base URL.
wxString SiteName()
{
    wxString base = Properties().GetString("URLPrefix2", "https://korvatin.com/");
    wxString host = base.AfterFirst('/').AfterFirst('/').BeforeFirst('/');
    return host.empty() ? base : host;
}

// An error marker: icon and text in one row, both hidden at start.
wxBoxSizer* ErrorRow(wxWindow* parent, const wxString& text, wxStaticBitmap*& icon, wxStaticText*& label)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    icon = new wxStaticBitmap(parent, wxID_ANY, wxBitmap(ICON_ERROR_xpm));
    label = new wxStaticText(parent, wxID_ANY, text);
    label->SetForegroundColour(wxColour(200, 0, 0));
    row->Add(icon, 0, wxRIGHT | wxALIGN_TOP, 4);
    row->Add(label, 0, wxALIGN_TOP);
    return row;
}
} // namespace

void FBframeopen::OnForgotPassword(wxHyperlinkEvent& event)
{
    event.Skip();
}

void FBframeopen::OnFilePicked(wxFileDirPickerEvent& event)
{
    event.Skip();
}

FBframeopen::FBframeopen(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, _("Open Encrypted Data"), wxDefaultPosition, wxSize(548, 453),
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL |
                  (parent != nullptr ? wxFRAME_FLOAT_ON_PARENT : 0))
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticBitmap(m_panel, wxID_ANY, wxBitmap(BANNER_OPEN_xpm)), 0,
                wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    column->Add(new wxStaticText(m_panel, wxID_ANY,
                                 _("Enter your Korvatin credentials and specify your data location."),
                                 wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
                0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* createRow = new wxBoxSizer(wxHORIZONTAL);
    createRow->Add(new wxStaticText(m_panel, wxID_ANY, _("If you do not have a Korvatin account,")), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_createAccount = new wxHyperlinkCtrl(m_panel, wxID_ANY, _("click here to create one now!"),
                                          ServicePageUrl("/?download=1"));
    createRow->Add(m_createAccount, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(createRow, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 5);

    auto* grid = new wxFlexGridSizer(2, 10, 10);
    grid->AddGrowableCol(1, 1);

    grid->Add(new wxStaticText(m_panel, wxID_ANY, _("Email")), 0, wxALIGN_CENTER_VERTICAL);
    auto* emailColumn = new wxBoxSizer(wxVERTICAL);
    auto* emailRow = new wxBoxSizer(wxHORIZONTAL);
    m_email = new wxComboBox(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    emailRow->Add(m_email, 0, wxALIGN_CENTER_VERTICAL);
    m_removeEmail = new wxBitmapButton(m_panel, wxID_ANY, wxBitmap(ICON_REMOVE_xpm));
    m_removeEmail->SetToolTip(_("Remove the currently selected email"));
    emailRow->Add(m_removeEmail, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    emailColumn->Add(emailRow);
    emailColumn->Add(ErrorRow(m_panel, _("Email error text"), m_emailErrorIcon, m_emailErrorText), 0, wxTOP,
                     2);
    grid->Add(emailColumn, 1, wxEXPAND);

    grid->Add(new wxStaticText(m_panel, wxID_ANY, _("Password")), 0, wxALIGN_TOP | wxTOP, 6);
    auto* passwordColumn = new wxBoxSizer(wxVERTICAL);
    auto* passwordRow = new wxBoxSizer(wxHORIZONTAL);
    m_password =
        new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1), wxTE_PASSWORD);
    m_password->SetToolTip(_("Enter your Korvatin master password"));
    passwordRow->Add(m_password, 0, wxALIGN_CENTER_VERTICAL);
    m_capsLockPanel = new wxPanel(m_panel, wxID_ANY);
    m_capsLockPanel->SetBackgroundColour(wxColour(255, 255, 0));
    m_capsLockText = new wxStaticText(m_capsLockPanel, wxID_ANY, _("Caps Lock is ON"));
    m_capsLockText->SetForegroundColour(wxColour(255, 0, 0));
    auto* capsSizer = new wxBoxSizer(wxHORIZONTAL);
    capsSizer->Add(m_capsLockText, 0, wxALL, 3);
    m_capsLockPanel->SetSizer(capsSizer);
    passwordRow->Add(m_capsLockPanel, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 6);
    passwordRow->AddStretchSpacer();
    m_forgotPassword =
        new wxHyperlinkCtrl(m_panel, wxID_ANY, _("Forgot your password?"), ServicePageUrl("/forgot.php"));
    passwordRow->Add(m_forgotPassword, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 6);
    passwordColumn->Add(passwordRow, 0, wxEXPAND);
    passwordColumn->Add(ErrorRow(m_panel, _("Password error text"), m_passwordErrorIcon, m_passwordErrorText),
                        0, wxTOP, 2);
    grid->Add(passwordColumn, 1, wxEXPAND);

    grid->Add(new wxStaticText(m_panel, wxID_ANY, _("Data Location")), 0, wxALIGN_TOP | wxTOP, 2);
    auto* locationColumn = new wxBoxSizer(wxVERTICAL);
    wxString site = SiteName();
    m_online = new wxRadioButton(m_panel, wxID_ANY, _("  Load my data from ") + site, wxDefaultPosition,
                                 wxDefaultSize, wxRB_GROUP);
    m_online->SetToolTip(_("Selecting this option will download your encrypted data\nfrom ") + site +
                         _(" and decrypt it locally on your computer.\nAn Internet connection is required to "
                           "use this option."));
    m_online->SetValue(true);
    locationColumn->Add(m_online, 0, wxBOTTOM, 4);
    m_file = new wxRadioButton(m_panel, wxID_ANY, _("  Load my data from a file on my computer"));
    m_file->SetToolTip(_(
        "Selecting this option will load your data from a file on your hard drive or USB key and "
        "decrypt it locally on your computer.  An Internet connection is not required to use this option."));
    locationColumn->Add(m_file, 0, wxBOTTOM, 4);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    m_filePicker =
        new wxFilePickerCtrl(m_panel, wxID_ANY, wxEmptyString, _("Specify the location of your data file"),
                             _("Korvatin Encrypted Data File (*)|*"), wxDefaultPosition, wxDefaultSize,
                             wxFLP_OPEN | wxFLP_FILE_MUST_EXIST);
    m_filePicker->SetToolTip(_("Specify or browse for your encrypted data file on your computer"));
    fileRow->Add(m_filePicker, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_dataFile = new wxComboBox(m_panel, wxID_ANY);
    m_dataFile->SetToolTip(_("Specify the location of your data file"));
    fileRow->Add(m_dataFile, 1, wxALIGN_CENTER_VERTICAL);
    m_removeDataFile = new wxBitmapButton(m_panel, wxID_ANY, wxBitmap(ICON_REMOVE_xpm));
    m_removeDataFile->SetToolTip(_("Remove the currently selected data location"));
    fileRow->Add(m_removeDataFile, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    locationColumn->Add(fileRow, 0, wxEXPAND);
    locationColumn->Add(ErrorRow(m_panel, _("Filepicker error text"), m_fileErrorIcon, m_fileErrorText), 0,
                        wxTOP, 2);
    grid->Add(locationColumn, 1, wxEXPAND);

    grid->Add(new wxStaticText(m_panel, wxID_ANY, _("Remember?")), 0, wxALIGN_TOP);
    auto* rememberColumn = new wxBoxSizer(wxVERTICAL);
    m_rememberEmail = new wxCheckBox(m_panel, wxID_ANY, _("Remember my email"));
    m_rememberEmail->SetToolTip(_("If checked, your email will be automatically filled on next use"));
    m_rememberEmail->SetValue(true);
    m_rememberPassword = new wxCheckBox(m_panel, wxID_ANY, _("Remember my password"));
    m_rememberPassword->SetToolTip(_("If checked, your password will be automatically filled on next use"));
    m_rememberLocation = new wxCheckBox(m_panel, wxID_ANY, _("Remember my data location"));
    m_rememberLocation->SetToolTip(
        _("If checked, your data location will be automatically filled on next use"));
    m_rememberLocation->SetValue(true);
    for (wxCheckBox* box : {m_rememberEmail, m_rememberPassword, m_rememberLocation})
        rememberColumn->Add(box, 0, wxBOTTOM, 2);
    grid->Add(rememberColumn, 1, wxEXPAND);
    column->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 15);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_open = new wxButton(m_panel, wxID_ANY, _("Open"));
    m_open->SetToolTip(_("Open and decrypt my data"));
    m_cancel = new wxButton(m_panel, wxID_ANY, _("Cancel"));
    m_cancel->SetToolTip(_("Do not open or decrypt my data and close this window"));
    buttons->Add(m_open, 0, wxRIGHT, 8);
    buttons->Add(m_cancel);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
    m_panel->SetSizer(column);
    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(m_panel, 1, wxEXPAND);
    SetSizer(whole);
    Layout();
    // Keyboard use: the e-mail field is the first to take the focus (the link to a new account comes
    // last), Tab goes on to the password, Enter presses Open.
    m_createAccount->MoveAfterInTabOrder(m_cancel);
    m_password->MoveAfterInTabOrder(m_email);
    m_open->SetDefault();

    NameControls({{m_email, "email"},
                  {m_password, "password"},
                  {m_capsLockPanel, "capslock"},
                  {m_online, "online"},
                  {m_file, "file"},
                  {m_dataFile, "datafile"},
                  {m_rememberEmail, "rememberemail"},
                  {m_rememberPassword, "rememberpassword"},
                  {m_rememberLocation, "rememberlocation"},
                  {m_emailErrorText, "emailerror"},
                  {m_passwordErrorText, "passworderror"},
                  {m_fileErrorText, "fileerror"},
                  {m_open, "open"},
                  {m_cancel, "cancel"}});

    Bind(wxEVT_CLOSE_WINDOW, &FBframeopen::OnCloseWindow, this);
    Bind(wxEVT_CHAR_HOOK, &FBframeopen::OnCharHook, this);
    m_email->Bind(wxEVT_COMBOBOX, &FBframeopen::OnEmailSelected, this);
    m_email->Bind(wxEVT_SET_FOCUS, &FBframeopen::OnEmailFocus, this);
    m_removeEmail->Bind(wxEVT_BUTTON, &FBframeopen::OnRemoveEmail, this);
    m_password->Bind(wxEVT_KEY_DOWN, &FBframeopen::OnPasswordChar, this);
    m_password->Bind(wxEVT_SET_FOCUS, &FBframeopen::OnPasswordFocus, this);
    m_forgotPassword->Bind(wxEVT_HYPERLINK, &FBframeopen::OnForgotPassword, this);
    m_online->Bind(wxEVT_RADIOBUTTON, &FBframeopen::OnOnlineSelected, this);
    m_file->Bind(wxEVT_RADIOBUTTON, &FBframeopen::OnFileSelected, this);
    m_filePicker->Bind(wxEVT_FILEPICKER_CHANGED, &FBframeopen::OnFilePicked, this);
    m_filePicker->Bind(wxEVT_SET_FOCUS, &FBframeopen::OnPickerFocus, this);
    m_dataFile->Bind(wxEVT_SET_FOCUS, &FBframeopen::OnDataFileFocus, this);
    m_removeDataFile->Bind(wxEVT_BUTTON, &FBframeopen::OnRemoveDataFile, this);
    m_rememberEmail->Bind(wxEVT_CHECKBOX, &FBframeopen::OnRememberEmail, this);
    m_rememberPassword->Bind(wxEVT_CHECKBOX, &FBframeopen::OnRememberPassword, this);
    m_open->Bind(wxEVT_BUTTON, &FBframeopen::OnOpen, this);
    m_cancel->Bind(wxEVT_BUTTON, &FBframeopen::OnCancel, this);
}
