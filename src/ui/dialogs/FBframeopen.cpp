/*
 * Builds the open / log-in window in one constructor and leaves its behaviour to a derived class.
 * Controls are created on one panel, gathered into sizers from top to bottom, and then put in tab
 * order, named and bound to the virtual hooks. The order matters: creation order sets the default
 * tab order and the radio group, and naming and binding need controls that exist. The error
 * markers and the offline panel are prepared here for the derived class to fill in and show.
 */
#include "ui/dialogs/FBframeopen.h"

#include "ground/AppProperties.h"
#include "ground/PropertyStore.h"
#include "session/Login.h"
#include "ui/ControlNames.h"
#include "ui/FormLayout.h"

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
    wxString base = AppProperty::BaseUrl.GetOr("https://korvatin.com/");
    wxString host = base.AfterFirst('/').AfterFirst('/').BeforeFirst('/');
    // AfterFirst gives an empty string when the slash is not found, so a base without two slashes,
    // such as a bare host name, is shown whole.
    return host.empty() ? base : host;
}
} // namespace

// Defined here because the header only forward-declares wxHyperlinkEvent, and Skip needs the full
// type. When the event is skipped, the link control opens its URL in the default browser; an
// override that does not skip replaces that.
void FBframeopen::OnForgotPassword(wxHyperlinkEvent& event)
{
    event.Skip();
}

// The body is here for the same reason: wxFileDirPickerEvent is an incomplete type in the header.
void FBframeopen::OnFilePicked(wxFileDirPickerEvent& event)
{
    event.Skip();
}

// wxFRAME_FLOAT_ON_PARENT requires a parent, so the flag is added only when there is one. Since
// this runs before a derived constructor's body, that body can already use all the controls set up
// here.
FBframeopen::FBframeopen(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, _("Open Encrypted Data"), wxDefaultPosition, wxSize(548, 453),
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL |
                  (parent != nullptr ? wxFRAME_FLOAT_ON_PARENT : 0))
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // The controls are children of this panel rather than of the frame, which gives the window
    // dialog-like Tab navigation and an even background.
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticBitmap(m_panel, wxID_ANY, wxBitmap(BANNER_OPEN_xpm)), 0,
                wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    column->Add(new wxStaticText(m_panel, wxID_ANY,
                                 _("Enter your Korvatin credentials and specify your data location."),
                                 wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
                0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* noAccount = new wxStaticText(m_panel, wxID_ANY, _("If you do not have a Korvatin account,"));
    m_createAccount = new wxHyperlinkCtrl(m_panel, wxID_ANY, _("click here to create one now!"),
                                          ServicePageUrl("/?download=1"));
    column->Add(FormLayout::Line({{noAccount}, {m_createAccount}}, 4), 0,
                wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 5);

    // The form is filled in pairs, a Label followed by its Field. Each field is a column of its
    // own, so that an error marker can stand under the input it belongs to.
    FormLayout::Form form(m_panel);
    const wxBitmap errorIcon(ICON_ERROR_xpm);
    // One look serves the e-mail, password and file markers, so a change here alters all three.
    const FormLayout::MarkerLook marker{errorIcon, wxALIGN_TOP, wxColour(200, 0, 0)};

    form.Label(_("Email"), {wxALIGN_CENTER_VERTICAL});
    auto* emailColumn = new wxBoxSizer(wxVERTICAL);
    m_email = new wxComboBox(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    m_removeEmail = new wxBitmapButton(m_panel, wxID_ANY, wxBitmap(ICON_REMOVE_xpm));
    m_removeEmail->SetToolTip(_("Remove the currently selected email"));
    emailColumn->Add(FormLayout::Line({{m_email}, {m_removeEmail}}, 4));
    // AddMarker is handed the icon and text members themselves. Nothing else in this constructor
    // sets them, and NameControls below needs the text.
    FormLayout::AddMarker(emailColumn, m_panel, marker, _("Email error text"), m_emailErrorIcon,
                          m_emailErrorText);
    form.Field(emailColumn);

    form.Label(_("Password"), {wxALIGN_TOP, 6});
    auto* passwordColumn = new wxBoxSizer(wxVERTICAL);
    m_password =
        new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1), wxTE_PASSWORD);
    m_password->SetToolTip(_("Enter your Korvatin master password"));
    // The warning text is a child of its own yellow panel, so showing or hiding the panel takes
    // the text and its background together.
    m_capsLockPanel = new wxPanel(m_panel, wxID_ANY);
    m_capsLockPanel->SetBackgroundColour(wxColour(255, 255, 0));
    m_capsLockText = new wxStaticText(m_capsLockPanel, wxID_ANY, _("Caps Lock is ON"));
    m_capsLockText->SetForegroundColour(wxColour(255, 0, 0));
    auto* capsSizer = new wxBoxSizer(wxHORIZONTAL);
    capsSizer->Add(m_capsLockText, 0, wxALL, 3);
    m_capsLockPanel->SetSizer(capsSizer);
    m_forgotPassword =
        new wxHyperlinkCtrl(m_panel, wxID_ANY, _("Forgot your password?"), ServicePageUrl("/forgot.php"));
    passwordColumn->Add(FormLayout::Line({{m_password}, {m_capsLockPanel}, {nullptr}, {m_forgotPassword}}, 6),
                        0, wxEXPAND);
    FormLayout::AddMarker(passwordColumn, m_panel, marker, _("Password error text"), m_passwordErrorIcon,
                          m_passwordErrorText);
    form.Field(passwordColumn);

    form.Label(_("Data Location"), {wxALIGN_TOP, 2});
    auto* locationColumn = new wxBoxSizer(wxVERTICAL);
    // The site name is joined to the translated parts instead of standing inside them, so the base
    // URL can change without new translations.
    wxString site = SiteName();
    // wxRB_GROUP starts a new group, and m_file joins it by being created next without the flag. A
    // radio button with wxRB_GROUP created between the two would split them, and both could then
    // be selected.
    m_online = new wxRadioButton(m_panel, wxID_ANY, _("  Load my data from ") + site, wxDefaultPosition,
                                 wxDefaultSize, wxRB_GROUP);
    m_online->SetToolTip(_("Selecting this option will download your encrypted data\nfrom ") + site +
                         _(" and decrypt it locally on your computer.\nAn Internet connection is required to "
                           "use this option."));
    // Loading online is the starting choice. SetValue sends no radio event, so a derived class
    // that adapts other controls to the choice must do so once itself.
    m_online->SetValue(true);
    locationColumn->Add(m_online, 0, wxBOTTOM, 4);
    m_file = new wxRadioButton(m_panel, wxID_ANY, _("  Load my data from a file on my computer"));
    m_file->SetToolTip(_(
        "Selecting this option will load your data from a file on your hard drive or USB key and "
        "decrypt it locally on your computer.  An Internet connection is not required to use this option."));
    locationColumn->Add(m_file, 0, wxBOTTOM, 4);
    // The style asks for an existing file, and the filter lets files of every name through. It
    // leaves out wxFLP_USE_TEXTCTRL, so the picker is a button without a text field, and the combo
    // box beside it is where a path can be typed.
    m_filePicker =
        new wxFilePickerCtrl(m_panel, wxID_ANY, wxEmptyString, _("Specify the location of your data file"),
                             _("Korvatin Encrypted Data File (*)|*"), wxDefaultPosition, wxDefaultSize,
                             wxFLP_OPEN | wxFLP_FILE_MUST_EXIST);
    m_filePicker->SetToolTip(_("Specify or browse for your encrypted data file on your computer"));
    m_dataFile = new wxComboBox(m_panel, wxID_ANY);
    m_dataFile->SetToolTip(_("Specify the location of your data file"));
    m_removeDataFile = new wxBitmapButton(m_panel, wxID_ANY, wxBitmap(ICON_REMOVE_xpm));
    m_removeDataFile->SetToolTip(_("Remove the currently selected data location"));
    locationColumn->Add(FormLayout::Line({{m_filePicker}, {m_dataFile, 1}, {m_removeDataFile}}, 4), 0,
                        wxEXPAND);
    FormLayout::AddMarker(locationColumn, m_panel, marker, _("Filepicker error text"), m_fileErrorIcon,
                          m_fileErrorText);
    form.Field(locationColumn);

    form.Label(_("Remember?"), {wxALIGN_TOP});
    auto* rememberColumn = new wxBoxSizer(wxVERTICAL);
    m_rememberEmail = new wxCheckBox(m_panel, wxID_ANY, _("Remember my email"));
    m_rememberEmail->SetToolTip(_("If checked, your email will be automatically filled on next use"));
    // The e-mail and location boxes start ticked while the password box stays clear, so
    // remembering the password takes a tick by the user or a call in the derived class.
    m_rememberEmail->SetValue(true);
    m_rememberPassword = new wxCheckBox(m_panel, wxID_ANY, _("Remember my password"));
    m_rememberPassword->SetToolTip(_("If checked, your password will be automatically filled on next use"));
    m_rememberLocation = new wxCheckBox(m_panel, wxID_ANY, _("Remember my data location"));
    m_rememberLocation->SetToolTip(
        _("If checked, your data location will be automatically filled on next use"));
    m_rememberLocation->SetValue(true);
    // The boxes are added in the order they were created, which keeps the Tab order the same as
    // the order on screen.
    for (wxCheckBox* box : {m_rememberEmail, m_rememberPassword, m_rememberLocation})
        rememberColumn->Add(box, 0, wxBOTTOM, 2);
    form.Field(rememberColumn);
    // Proportion 1 gives the form the spare height when the window grows; the parts added with 0
    // keep their own height.
    column->Add(form.Sizer(), 1, wxEXPAND | wxLEFT | wxRIGHT, 15);

    // This panel starts hidden, with an empty message and an empty button label. A derived class
    // has to set both, show the panel and lay the window out again, because a sizer reserves no
    // room for a hidden item.
    m_offlinePanel = new wxPanel(m_panel, wxID_ANY);
    m_offlinePanel->SetBackgroundColour(wxColour(255, 244, 214));
    auto* offlineRow = new wxBoxSizer(wxHORIZONTAL);
    offlineRow->Add(new wxStaticBitmap(m_offlinePanel, wxID_ANY, errorIcon), 0, wxALIGN_TOP | wxALL, 6);
    m_offlineMessage = new wxStaticText(m_offlinePanel, wxID_ANY, wxEmptyString);
    offlineRow->Add(m_offlineMessage, 1, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 6);
    m_openOfflineCopy = new wxButton(m_offlinePanel, wxID_ANY, wxEmptyString);
    m_openOfflineCopy->SetToolTip(_("Open the copy of your vault kept at your last log-in, without the "
                                    "service; it cannot be edited"));
    offlineRow->Add(m_openOfflineCopy, 0, wxALIGN_CENTER_VERTICAL | wxALL, 6);
    m_offlinePanel->SetSizer(offlineRow);
    m_offlinePanel->Hide();
    column->Add(m_offlinePanel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    m_open = new wxButton(m_panel, wxID_ANY, _("Open"));
    m_open->SetToolTip(_("Open and decrypt my data"));
    m_cancel = new wxButton(m_panel, wxID_ANY, _("Cancel"));
    m_cancel->SetToolTip(_("Do not open or decrypt my data and close this window"));
    column->Add(FormLayout::ButtonRow({m_open, m_cancel}, 8), 0, wxALIGN_RIGHT | wxALL, 10);
    // The sizer is attached once the column is complete, so that the Layout call below places all
    // the controls in one pass.
    m_panel->SetSizer(column);
    FormLayout::FillWindow(this, m_panel);
    Layout();
    // Keyboard use: the e-mail field is the first to take the focus (the link to a new account comes
    // last), Tab goes on to the password, Enter presses Open.
    m_createAccount->MoveAfterInTabOrder(m_cancel);
    // The button that removes an e-mail was created between these two fields, so by default Tab
    // would stop there first. After this move the order is e-mail, password, remove button.
    m_password->MoveAfterInTabOrder(m_email);
    m_open->SetDefault();

    // This must come after the AddMarker calls, since until then the error text members are still
    // null.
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
                  {m_offlineMessage, "offlinemessage"},
                  {m_openOfflineCopy, "openofflinecopy"},
                  {m_open, "open"},
                  {m_cancel, "cancel"}});

    // Bind is given base-class member pointers, but the hooks are virtual, so an override in a
    // derived class is what runs. m_rememberLocation has no binding; its state is read from the
    // box when it is needed.
    Bind(wxEVT_CLOSE_WINDOW, &FBframeopen::OnCloseWindow, this);
    // The char hook sees a key before the focused control does. An override that does not skip
    // keeps the key from that control, Enter and Escape included.
    Bind(wxEVT_CHAR_HOOK, &FBframeopen::OnCharHook, this);
    // This event comes from choosing an entry in the list; typing an address does not raise it.
    m_email->Bind(wxEVT_COMBOBOX, &FBframeopen::OnEmailSelected, this);
    // Focus events do not travel up to parent windows, so they are bound on the control itself and
    // not on the frame.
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
    m_openOfflineCopy->Bind(wxEVT_BUTTON, &FBframeopen::OnOpenOfflineCopy, this);
}
