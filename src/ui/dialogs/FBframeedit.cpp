/*
 * Builds the entry editor's window and connects its controls to the handlers. The controls are
 * children of one panel, and the form arranges them in rows; FormWindow then joins the finished
 * grid with the two buttons. Binding comes last, when all the controls exist. The handlers are
 * virtual, so each event reaches the subclass's override. No entry is loaded or stored here.
 */
#include "ui/dialogs/FBframeedit.h"

#include "ui/ControlNames.h"
#include "ui/FormLayout.h"

#include <wx/intl.h>
#include <wx/settings.h>

FBframeedit::FBframeedit(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    m_panel = new wxPanel(this, wxID_ANY);
    FormLayout::Form form(m_panel);
    // Kept in a member so that subclasses can still reach the grid after the local form object is
    // gone.
    m_grid = form.Sizer();

    // The input controls are created in the order in which they stand, because wx takes the Tab
    // order from the order of creation; moving a creation line changes how Tab travels.
    m_textUrl = new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, -1));
    m_labelUrl = form.Row(_("URL"), m_textUrl);
    m_textName = new wxTextCtrl(m_panel, wxID_ANY);
    m_labelName = form.Row(_("Name"), m_textName);
    m_comboGroup = new wxComboBox(m_panel, wxID_ANY);
    m_labelGroup = form.Row(_("Group"), m_comboGroup);
    m_textUsername = new wxTextCtrl(m_panel, wxID_ANY);
    m_labelUsername = form.Row(_("Username"), m_textUsername);
    // The password, the generator beside it, and its strength under it.
    m_labelPassword = form.Label(_("Password"), {wxALIGN_RIGHT | wxALIGN_TOP, 6});
    m_textPassword =
        new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    m_buttonGenerate = new wxButton(m_panel, wxID_ANY, _("Generate"));
    // The range is 4, so valid positions run from 0 to 4: a value of 3 fills three quarters of the
    // bar.
    m_gaugeStrength = new wxGauge(m_panel, wxID_ANY, 4, wxDefaultPosition, wxSize(120, 8));
    m_textStrength = new wxStaticText(m_panel, wxID_ANY, wxEmptyString);
    auto* passwordColumn = new wxBoxSizer(wxVERTICAL);
    passwordColumn->Add(FormLayout::Line({{m_textPassword, 1}, {m_buttonGenerate}}, 6), 0, wxEXPAND);
    passwordColumn->Add(FormLayout::Line({{m_gaugeStrength}, {m_textStrength}}, 8), 0, wxTOP, 3);
    form.Field(passwordColumn);
    m_textNotes =
        new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, 50), wxTE_MULTILINE);
    m_labelNotes = form.Row(_("Notes"), m_textNotes, {wxALIGN_RIGHT | wxALIGN_TOP});

    m_checkFavorite = new wxCheckBox(m_panel, wxID_ANY, _("Favorite"));
    m_checkNeverAutofill = new wxCheckBox(m_panel, wxID_ANY, _("Never AutoFill"));
    m_checkReprompt = new wxCheckBox(m_panel, wxID_ANY, _("Require Password Reprompt"));
    m_checkAutologin = new wxCheckBox(m_panel, wxID_ANY, _("AutoLogin"));
    for (wxCheckBox* box : {m_checkFavorite, m_checkNeverAutofill, m_checkReprompt, m_checkAutologin})
        form.Indented(box);

    m_buttonOk = new wxButton(m_panel, wxID_ANY, _("OK"));
    m_buttonCancel = new wxButton(m_panel, wxID_ANY, _("Cancel"));
    FormLayout::FormWindow(this, m_panel, m_grid, {m_buttonOk, m_buttonCancel});

    // The names do not go through translation, so they stay the same in every language while the
    // visible labels change.
    NameControls({{m_textUrl, "url"},
                  {m_textName, "name"},
                  {m_comboGroup, "group"},
                  {m_textUsername, "username"},
                  {m_textPassword, "password"},
                  {m_buttonGenerate, "generate"},
                  {m_gaugeStrength, "strengthBar"},
                  {m_textStrength, "strengthWord"},
                  {m_textNotes, "notes"},
                  {m_checkReprompt, "reprompt"},
                  {m_buttonOk, "ok"},
                  {m_buttonCancel, "cancel"}});

    Bind(wxEVT_CLOSE_WINDOW, &FBframeedit::OnCloseWindow, this);
    // Key and focus events do not travel up to the parent window, so each field needs its own
    // binding; one on the frame would miss them.
    for (wxTextCtrl* field : {m_textUrl, m_textName, m_textUsername, m_textPassword, m_textNotes})
    {
        field->Bind(wxEVT_CHAR, &FBframeedit::OnFieldChar, this);
        field->Bind(wxEVT_SET_FOCUS, &FBframeedit::OnFieldFocus, this);
    }
    m_comboGroup->Bind(wxEVT_COMBOBOX, &FBframeedit::OnGroupSelected, this);
    m_comboGroup->Bind(wxEVT_SET_FOCUS, &FBframeedit::OnGroupFocus, this);
    m_checkFavorite->Bind(wxEVT_CHECKBOX, &FBframeedit::OnFavoriteClicked, this);
    m_checkNeverAutofill->Bind(wxEVT_CHECKBOX, &FBframeedit::OnNeverAutofillClicked, this);
    // wxEVT_TEXT is also sent when code calls SetValue, so a password filled in that way reaches
    // OnPasswordChanged just like a typed one; ChangeValue would not send it.
    m_textPassword->Bind(wxEVT_TEXT, &FBframeedit::OnPasswordChanged, this);
    m_buttonGenerate->Bind(wxEVT_BUTTON, &FBframeedit::OnGenerate, this);
    m_buttonOk->Bind(wxEVT_BUTTON, &FBframeedit::OnSave, this);
    m_buttonCancel->Bind(wxEVT_BUTTON, &FBframeedit::OnCancel, this);
}

// Nothing to delete by hand: wx destroys child windows together with their parent, and a window's
// sizer with the window.
FBframeedit::~FBframeedit() = default;
