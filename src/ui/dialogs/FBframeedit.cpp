#include "ui/dialogs/FBframeedit.h"

#include "ui/ControlNames.h"

#include <wx/intl.h>
#include <wx/settings.h>

FBframeedit::FBframeedit(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    m_panel = new wxPanel(this, wxID_ANY);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    m_grid = new wxFlexGridSizer(0, 2, 10, 10);
    m_grid->AddGrowableCol(1);

    auto addRow = [this](wxStaticText*& label, const wxString& text, wxWindow* field)
    {
        label = new wxStaticText(m_panel, wxID_ANY, text);
        m_grid->Add(label, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        m_grid->Add(field, 0, wxEXPAND);
    };
    m_textUrl = new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, -1));
    addRow(m_labelUrl, _("URL"), m_textUrl);
    m_textName = new wxTextCtrl(m_panel, wxID_ANY);
    addRow(m_labelName, _("Name"), m_textName);
    m_comboGroup = new wxComboBox(m_panel, wxID_ANY);
    addRow(m_labelGroup, _("Group"), m_comboGroup);
    m_textUsername = new wxTextCtrl(m_panel, wxID_ANY);
    addRow(m_labelUsername, _("Username"), m_textUsername);
    m_textPassword =
        new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    addRow(m_labelPassword, _("Password"), m_textPassword);
    m_textNotes =
        new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, 50), wxTE_MULTILINE);
    m_labelNotes = new wxStaticText(m_panel, wxID_ANY, _("Notes"));
    m_grid->Add(m_labelNotes, 0, wxALIGN_RIGHT | wxALIGN_TOP);
    m_grid->Add(m_textNotes, 1, wxEXPAND);

    m_checkFavorite = new wxCheckBox(m_panel, wxID_ANY, _("Favorite"));
    m_checkNeverAutofill = new wxCheckBox(m_panel, wxID_ANY, _("Never AutoFill"));
    m_checkReprompt = new wxCheckBox(m_panel, wxID_ANY, _("Require Password Reprompt"));
    m_checkAutologin = new wxCheckBox(m_panel, wxID_ANY, _("AutoLogin"));
    for (wxCheckBox* box : {m_checkFavorite, m_checkNeverAutofill, m_checkReprompt, m_checkAutologin})
    {
        m_grid->AddSpacer(0);
        m_grid->Add(box);
    }
    outer->Add(m_grid, 1, wxALL | wxEXPAND, 15);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_buttonOk = new wxButton(m_panel, wxID_ANY, _("OK"));
    m_buttonCancel = new wxButton(m_panel, wxID_ANY, _("Cancel"));
    buttons->Add(m_buttonOk, 0, wxRIGHT, 10);
    buttons->Add(m_buttonCancel);
    outer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 15);
    m_panel->SetSizer(outer);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(m_panel, 1, wxEXPAND);
    SetSizer(frameSizer);
    Layout();

    NameControls({{m_textUrl, "url"},
                  {m_textName, "name"},
                  {m_comboGroup, "group"},
                  {m_textUsername, "username"},
                  {m_textPassword, "password"},
                  {m_textNotes, "notes"},
                  {m_checkReprompt, "reprompt"},
                  {m_buttonOk, "ok"},
                  {m_buttonCancel, "cancel"}});

    Bind(wxEVT_CLOSE_WINDOW, &FBframeedit::OnCloseWindow, this);
    for (wxTextCtrl* field : {m_textUrl, m_textName, m_textUsername, m_textPassword, m_textNotes})
    {
        field->Bind(wxEVT_CHAR, &FBframeedit::OnFieldChar, this);
        field->Bind(wxEVT_SET_FOCUS, &FBframeedit::OnFieldFocus, this);
    }
    m_comboGroup->Bind(wxEVT_COMBOBOX, &FBframeedit::OnGroupSelected, this);
    m_comboGroup->Bind(wxEVT_SET_FOCUS, &FBframeedit::OnGroupFocus, this);
    m_checkFavorite->Bind(wxEVT_CHECKBOX, &FBframeedit::OnFavoriteClicked, this);
    m_checkNeverAutofill->Bind(wxEVT_CHECKBOX, &FBframeedit::OnNeverAutofillClicked, this);
    m_buttonOk->Bind(wxEVT_BUTTON, &FBframeedit::OnSave, this);
    m_buttonCancel->Bind(wxEVT_BUTTON, &FBframeedit::OnCancel, this);
}

FBframeedit::~FBframeedit() = default;
