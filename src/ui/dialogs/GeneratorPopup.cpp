/*
 * Builds a dialog whose preview holds a generated password that follows the controls. The starting
 * rules come from the saved settings, and the constructor ends by making the first password. A
 * change in a control or a click on Again runs Regenerate, which copies the controls into m_rules
 * and asks GeneratePassword for a new password. Use takes the text from the preview, saves
 * m_rules, passes the text to the callback and destroys the window.
 */
#include "ui/dialogs/GeneratorPopup.h"

#include "session/PasswordChoices.h"
#include "session/SettingsStore.h"
#include "ui/ControlNames.h"
#include "ui/FormLayout.h"
#include "vault/SecretText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

GeneratorPopup::GeneratorPopup(wxWindow* parent, std::function<void(const wxString&)> use)
    : wxDialog(parent, wxID_ANY, _("Generate a Password"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU, "generator"),
      m_rules(ReadPasswordChoices(Settings())), m_useCallback(std::move(use))
{
    auto* panel = new wxPanel(this, wxID_ANY);
    FormLayout::Form form(panel);
    form.Label(_("Length"));
    m_length =
        new wxSpinCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(140, -1), wxSP_ARROW_KEYS,
                       PasswordRules::MinLength, PasswordRules::MaxLength, m_rules.length);
    form.Field(m_length, 0);
    m_upper = new wxCheckBox(panel, wxID_ANY, _("Upper case (A-Z)"));
    m_lower = new wxCheckBox(panel, wxID_ANY, _("Lower case (a-z)"));
    m_digits = new wxCheckBox(panel, wxID_ANY, _("Digits (0-9)"));
    m_symbols = new wxCheckBox(panel, wxID_ANY, _("Symbols (!#$...)"));
    m_avoid = new wxCheckBox(panel, wxID_ANY, _("Avoid look-alikes (0 O 1 l I ...)"));
    for (wxCheckBox* box : {m_upper, m_lower, m_digits, m_symbols, m_avoid})
        form.Indented(box);
    m_upper->SetValue(m_rules.upper);
    m_lower->SetValue(m_rules.lower);
    m_digits->SetValue(m_rules.digits);
    m_symbols->SetValue(m_rules.symbols);
    m_avoid->SetValue(m_rules.avoidLookalikes);
    form.Label(_("Password"));
    m_preview =
        new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(360, -1), wxTE_READONLY);
    m_preview->SetFont(wxFontInfo(m_preview->GetFont().GetPointSize()).Family(wxFONTFAMILY_TELETYPE));
    m_again = new wxButton(panel, wxID_ANY, _("Again"));
    form.Field(FormLayout::Line({{m_preview, 1}, {m_again}}, 6));

    m_cancel = new wxButton(panel, wxID_CANCEL, _("Cancel"));
    m_use = new wxButton(panel, wxID_OK, _("Use"));
    m_use->SetDefault();
    FormLayout::FormWindow(this, panel, form.Sizer(), {m_cancel, m_use});
    Fit();
    NameControls({{m_length, "genLength"},
                  {m_upper, "genUpper"},
                  {m_lower, "genLower"},
                  {m_digits, "genDigits"},
                  {m_symbols, "genSymbols"},
                  {m_avoid, "genAvoid"},
                  {m_preview, "genPreview"},
                  {m_again, "genAgain"},
                  {m_use, "genUse"},
                  {m_cancel, "genCancel"}});

    // The handlers are bound once the controls exist, because Regenerate reads them all. The spin
    // control reports its arrows and typed digits through different events, hence the two
    // bindings; a change that raises both just makes one more password.
    m_length->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { Regenerate(); });
    m_length->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Regenerate(); });
    for (wxCheckBox* box : {m_upper, m_lower, m_digits, m_symbols, m_avoid})
        box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Regenerate(); });
    m_again->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Regenerate(); });
    // The event is not skipped, so wxDialog's own handling of wxID_OK, which would only end or
    // hide the dialog, does not follow.
    m_use->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Use(); });
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
    Regenerate();
}

GeneratorPopup::~GeneratorPopup()
{
    // The preview's text is a password that may never be used: the control is emptied first.
    m_preview->Clear();
}

void GeneratorPopup::ReadControls()
{
    m_rules.length = m_length->GetValue();
    m_rules.upper = m_upper->GetValue();
    m_rules.lower = m_lower->GetValue();
    m_rules.digits = m_digits->GetValue();
    m_rules.symbols = m_symbols->GetValue();
    m_rules.avoidLookalikes = m_avoid->GetValue();
}

void GeneratorPopup::Regenerate()
{
    ReadControls();
    SecureString password;
    const bool made = GeneratePassword(m_rules, password);
    // When the rules give no password, the preview is emptied and Use disabled, so that a password
    // made under earlier rules does not stay on offer.
    m_preview->ChangeValue(made ? wxString::FromAscii(password.c_str()) : wxString());
    m_use->Enable(made);
}

void GeneratorPopup::Use()
{
    wxString password = m_preview->GetValue();
    // With nothing to hand over, the window stays open and the saved choices stay as they were.
    if (password.empty())
        return;
    WritePasswordChoices(Settings(), m_rules);
    Settings().Save();
    if (m_useCallback)
        m_useCallback(password);
    // The callback received a reference to this string, so it is wiped only after the call
    // returns; a callback that needs the text later must have taken its own copy by then.
    WipeText(password);
    // Destroy only schedules the deletion of a top-level window, so the click handler that led
    // here can still return through it.
    Destroy();
}
