#include "ui/dialogs/Preferences.h"

#include "ground/UserPrompts.h"
#include "session/IdleLock.h"
#include "session/OfflineCopy.h"
#include "session/SettingsStore.h"
#include "ui/ControlNames.h"
#include "ui/FormLayout.h"
#include "ui/app/App.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

Preferences::Preferences(std::function<void(bool)> done)
    : wxFrame(TaskWindowParent(), wxID_ANY, _("Preferences"), wxDefaultPosition, wxDefaultSize,
              wxFRAME_FLOAT_ON_PARENT | wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL,
              "preferences"),
      m_done(std::move(done))
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    auto* panel = new wxPanel(this, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(panel, wxID_ANY,
                                 _("Brimel locks your vault when you have not used its windows for a while,\n"
                                   "when the desktop locks the screen, and before the computer sleeps.\n"
                                   "A locked vault keeps nothing decrypted in memory; your master password\n"
                                   "unlocks it again without a new log-in.")),
                0, wxBOTTOM, 12);
    FormLayout::Form form(panel);
    m_lockMinutes = new wxSpinCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(140, -1),
                                   wxSP_ARROW_KEYS, 0, static_cast<int>(IdleLock::MaxMinutes),
                                   static_cast<int>(IdleLock::Minutes(Settings())));
    auto* minutesLine =
        FormLayout::Line({{m_lockMinutes}, {new wxStaticText(panel, wxID_ANY, _("minutes (0: never)"))}}, 6);
    form.Label(_("Lock after"), {wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL});
    form.Field(minutesLine, 0);
    column->Add(form.Sizer(), 0, wxEXPAND);

    m_keepOfflineCopy = new wxCheckBox(panel, wxID_ANY, _("Keep an offline copy of my vault"));
    m_keepOfflineCopy->SetValue(OfflineCopy::Enabled(Settings()));
    column->Add(m_keepOfflineCopy, 0, wxTOP, 16);
    column->AddSpacer(4);
    column->Add(
        new wxStaticText(panel, wxID_ANY,
                         _("After each log-in, Brimel keeps the vault as the service sent it, still\n"
                           "encrypted with your master password, in a private folder on this computer\n"
                           "(the last five copies). When the service cannot be reached, the log-in\n"
                           "window offers to open the newest copy to read; it cannot be edited.")),
        0, wxLEFT, 24);

    m_cancel = new wxButton(panel, wxID_CANCEL, _("Cancel"));
    m_ok = new wxButton(panel, wxID_OK, _("OK"));
    m_ok->SetDefault();
    FormLayout::FormWindow(this, panel, column, {m_cancel, m_ok});
    Fit();
    NameControls({{m_lockMinutes, "lockMinutes"},
                  {m_keepOfflineCopy, "keepOfflineCopy"},
                  {m_ok, "ok"},
                  {m_cancel, "cancel"}});

    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(true); });
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(false); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(false); });
    m_lockMinutes->SetFocus();
}

void Preferences::Finish(bool save)
{
    bool changed = false;
    if (save)
    {
        const long minutes = m_lockMinutes->GetValue();
        const bool keepCopies = m_keepOfflineCopy->GetValue();
        changed = minutes != IdleLock::Minutes(Settings()) || keepCopies != OfflineCopy::Enabled(Settings());
        if (changed)
        {
            IdleLock::SetMinutes(Settings(), minutes);
            OfflineCopy::SetEnabled(Settings(), keepCopies);
            // The person chose this just now: a choice that is not kept must not pass unsaid.
            if (const SettingsStore::Saved saved = Settings().Save(); !saved)
                Prompts().MessageBox(saved.m_problem, _("Settings Not Saved"), wxOK | wxICON_ERROR);
        }
    }
    // The callback closes this window; it is called once.
    if (auto done = std::exchange(m_done, nullptr))
        done(changed);
}
