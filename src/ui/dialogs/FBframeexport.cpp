/*
 * Builds the export window: the choice between an encrypted and a plain file, the master password,
 * the target location and the two "remember" boxes. Each group is a labelled row of the form, and
 * the password and location rows carry an error marker under their input. Once all controls exist
 * they are given names and bound to the class's handlers. This code only sets up the window and
 * its starting choices; no password is checked and no file is written here.
 */
#include "ui/dialogs/FBframeexport.h"

#include "ui/ControlNames.h"
#include "ui/FormLayout.h"

#include <wx/artprov.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/statbox.h>

FBframeexport::FBframeexport(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    m_panel = new wxPanel(this, wxID_ANY);
    FormLayout::Form form(m_panel);

    // Each of these two texts is used twice, as the radio button's tooltip and as the lines
    // printed under it, so the two places cannot drift apart.
    const wxString encryptedText = _("Your data will be protected against theft by encrypting\nthe exported "
                                     "file with your Korvatin master "
                                     "password.");
    const wxString csvText =
        _("Your data will NOT be protected against theft and will\nbe readable by anyone with "
          "access to the exported file.");
    form.Label(_("Protected?"), {wxALIGN_RIGHT, 8});
    auto* kindBox = new wxStaticBoxSizer(wxVERTICAL, m_panel, wxEmptyString);
    // wxRB_GROUP opens the group and the next radio button joins it, so choosing one clears the
    // other. Both are children of the static box, which is the parent wx expects for controls
    // inside a static box sizer.
    m_radioEncrypted =
        new wxRadioButton(kindBox->GetStaticBox(), wxID_ANY, _("  Export an encrypted copy of your data"),
                          wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_radioEncrypted->SetToolTip(encryptedText);
    // The encrypted copy is the starting choice. SetValue sends no wxEVT_RADIOBUTTON, so
    // OnEncryptedSelected does not run for it.
    m_radioEncrypted->SetValue(true);
    m_textEncrypted = new wxStaticText(kindBox->GetStaticBox(), wxID_ANY, encryptedText);
    m_radioCsv = new wxRadioButton(kindBox->GetStaticBox(), wxID_ANY,
                                   _("  Export a plain text copy of your data in CSV format"));
    m_radioCsv->SetToolTip(csvText);
    m_textCsv = new wxStaticText(kindBox->GetStaticBox(), wxID_ANY, csvText);
    kindBox->Add(m_radioEncrypted, 0, wxALL, 4);
    // The left border of 24 against the button's 4 sets the explanation in under its choice; the
    // same 24 below separates it from what follows.
    kindBox->Add(m_textEncrypted, 0, wxLEFT | wxBOTTOM, 24);
    kindBox->Add(m_radioCsv, 0, wxALL, 4);
    kindBox->Add(m_textCsv, 0, wxLEFT | wxBOTTOM, 24);
    form.Field(kindBox);

    // One icon and one alignment serve both error markers, so the password and location errors
    // look alike.
    const wxBitmap errorIcon = wxArtProvider::GetBitmap(wxART_ERROR, wxART_MENU, wxSize(16, 16));
    const FormLayout::MarkerLook marker{errorIcon, wxALIGN_CENTER_VERTICAL};
    form.Label(_("Password"));
    auto* passwordColumn = new wxBoxSizer(wxVERTICAL);
    m_textPassword =
        new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1), wxTE_PASSWORD);
    m_textPassword->SetToolTip(_("Enter your Korvatin master password"));
    // The warning sits in a panel of its own, so the yellow background reaches 2 pixels beyond the
    // red text on every side, and text and background can be shown or hidden together.
    m_panelCapsLock = new wxPanel(m_panel, wxID_ANY);
    m_panelCapsLock->SetBackgroundColour(wxColour(255, 255, 0));
    m_textCapsLock = new wxStaticText(m_panelCapsLock, wxID_ANY, _("Caps Lock is ON"));
    m_textCapsLock->SetForegroundColour(wxColour(255, 0, 0));
    m_textCapsLock->SetFont(m_textCapsLock->GetFont().Bold());
    auto* capsSizer = new wxBoxSizer(wxHORIZONTAL);
    capsSizer->Add(m_textCapsLock, 0, wxALL, 2);
    m_panelCapsLock->SetSizer(capsSizer);
    passwordColumn->Add(FormLayout::Line({{m_textPassword}, {m_panelCapsLock}}, 8));
    // The icon and text members are handed to AddMarker and set nowhere else in this constructor,
    // so this call has to come before NameControls, which uses the error text.
    FormLayout::AddMarker(passwordColumn, m_panel, marker, _("Password error text"), m_iconPasswordError,
                          m_textPasswordError);
    form.Field(passwordColumn);

    form.Label(_("Location"), {wxALIGN_RIGHT, 6});
    auto* locationColumn = new wxBoxSizer(wxVERTICAL);
    m_comboLocation = new wxComboBox(m_panel, wxID_ANY);
    m_comboLocation->SetToolTip(_("Specify or browse for the file where your data should be saved"));
    m_buttonRemoveLocation = new wxBitmapButton(
        m_panel, wxID_ANY, wxArtProvider::GetBitmap(wxART_DELETE, wxART_MENU, wxSize(16, 16)));
    m_buttonRemoveLocation->SetToolTip(_("Remove the currently selected data location"));
    // wxFLP_SAVE alone replaces the default picker style: the dialog is one for saving, and since
    // wxFLP_USE_TEXTCTRL is not among the flags, the path is typed in the combo box beside it. A
    // choice made in the picker is announced through wxEVT_FILEPICKER_CHANGED, bound below.
    m_pickerLocation = new wxFilePickerCtrl(m_panel, wxID_ANY, wxEmptyString, _("Export Your Data"),
                                            _("Korvatin Exported Data File (*.*)|*.*"), wxDefaultPosition,
                                            wxDefaultSize, wxFLP_SAVE);
    m_pickerLocation->SetToolTip(_("Specify or browse for your encrypted data file on your computer"));
    locationColumn->Add(
        FormLayout::Line({{m_comboLocation, 1}, {m_buttonRemoveLocation}, {m_pickerLocation}}, 4), 0,
        wxEXPAND);
    FormLayout::AddMarker(locationColumn, m_panel, marker, _("Filepicker error text"), m_iconLocationError,
                          m_textLocationError);
    form.Field(locationColumn);

    // The two boxes start out differently: remembering the password has to be chosen, remembering
    // the location is already ticked.
    form.Label(_("Remember?"), {wxALIGN_RIGHT});
    auto* rememberColumn = new wxBoxSizer(wxVERTICAL);
    m_checkRememberPassword = new wxCheckBox(m_panel, wxID_ANY, _("Remember my password"));
    m_checkRememberPassword->SetToolTip(
        _("If checked, your password will be automatically filled on next use"));
    m_checkRememberLocation = new wxCheckBox(m_panel, wxID_ANY, _("Remember my data location"));
    m_checkRememberLocation->SetToolTip(
        _("If checked, your data location will be automatically filled on next use"));
    // Like the radio button's, this SetValue sends no event, so OnRememberLocation runs only when
    // the user clicks the box.
    m_checkRememberLocation->SetValue(true);
    rememberColumn->Add(m_checkRememberPassword);
    rememberColumn->Add(m_checkRememberLocation, 0, wxTOP, 4);
    form.Field(rememberColumn, 0);

    m_buttonExport = new wxButton(m_panel, wxID_ANY, _("Export"));
    m_buttonCancel = new wxButton(m_panel, wxID_ANY, _("Cancel"));
    // Called after the last row has been added, because it takes the form's finished sizer
    // together with the buttons.
    FormLayout::FormWindow(this, m_panel, form.Sizer(), {m_buttonExport, m_buttonCancel});

    // Fixed names outside translation: a control can be found by the same name whatever language
    // its label is in.
    NameControls({{m_radioEncrypted, "encrypted"},
                  {m_radioCsv, "csv"},
                  {m_textPassword, "password"},
                  {m_comboLocation, "location"},
                  {m_textPasswordError, "passworderror"},
                  {m_textLocationError, "locationerror"},
                  {m_buttonExport, "export"},
                  {m_buttonCancel, "cancel"}});

    Bind(wxEVT_CLOSE_WINDOW, &FBframeexport::OnCloseWindow, this);
    m_radioEncrypted->Bind(wxEVT_RADIOBUTTON, &FBframeexport::OnEncryptedSelected, this);
    m_radioCsv->Bind(wxEVT_RADIOBUTTON, &FBframeexport::OnCsvSelected, this);
    // Character events go only to the control that has the focus and do not travel up to its
    // parents, so this binding sees the keys typed into the password field and no others.
    m_textPassword->Bind(wxEVT_CHAR, &FBframeexport::OnPasswordChar, this);
    m_textPassword->Bind(wxEVT_SET_FOCUS, &FBframeexport::OnPasswordFocus, this);
    m_comboLocation->Bind(wxEVT_SET_FOCUS, &FBframeexport::OnLocationFocus, this);
    m_buttonRemoveLocation->Bind(wxEVT_BUTTON, &FBframeexport::OnRemoveLocation, this);
    m_pickerLocation->Bind(wxEVT_FILEPICKER_CHANGED, &FBframeexport::OnLocationPicked, this);
    m_pickerLocation->Bind(wxEVT_SET_FOCUS, &FBframeexport::OnPickerFocus, this);
    m_checkRememberPassword->Bind(wxEVT_CHECKBOX, &FBframeexport::OnRememberPassword, this);
    m_checkRememberLocation->Bind(wxEVT_CHECKBOX, &FBframeexport::OnRememberLocation, this);
    m_buttonExport->Bind(wxEVT_BUTTON, &FBframeexport::OnExport, this);
    m_buttonCancel->Bind(wxEVT_BUTTON, &FBframeexport::OnCancel, this);
}

// The controls are child windows, which wx destroys with the frame, so there is nothing to release
// by hand.
FBframeexport::~FBframeexport() = default;
