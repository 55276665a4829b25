/*
 * Builds the settings form from two tables and writes the choices back. For each table row the
 * constructor makes one control and remembers it paired with its setting, in the order shown. OK,
 * Cancel and the close box all end in Finish, which compares the controls with the settings,
 * stores and saves them when one differs, and then reports to the callback.
 */
#include "ui/dialogs/Preferences.h"

#include "ground/UserPrompts.h"
#include "session/SettingsRegistry.h"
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

namespace
{
// The numbers the window sets, in the order shown: the setting, the label before its field, the unit
// after it and the field's name.
struct NumberChoice
{
    // Refers to the setting object itself, so the table holds no value of its own and the window
    // reads the current one when it is built.
    const NumberSetting& m_setting;
    const char* m_label;
    const char* m_unit;
    const char* m_name;
};
// wxTRANSLATE only marks the texts for the catalogue and leaves them untranslated here; the
// constructor looks them up with wxGetTranslation when it builds the window.
const NumberChoice NumberChoices[] = {
    {Setting::LockIdleMinutes, wxTRANSLATE("Lock after"), wxTRANSLATE("minutes (0: never)"), "lockMinutes"},
    {Setting::ClipboardSeconds, wxTRANSLATE("Clear the clipboard after"), wxTRANSLATE("seconds"),
     "clipboardSeconds"},
};

// The choices under the numbers: the setting, the check box's label, what it means and its name.
struct FlagChoice
{
    const FlagSetting& m_setting;
    const char* m_label;
    const char* m_explanation;
    const char* m_name;
};
const FlagChoice FlagChoices[] = {
    {Setting::KeepOfflineCopy, wxTRANSLATE("Keep an offline copy of my vault"),
     wxTRANSLATE("After each log-in, Brimel keeps the vault as the service sent it, still\n"
                 "encrypted with your master password, in a private folder on this computer\n"
                 "(the last five copies). When the service cannot be reached, the log-in\n"
                 "window offers to open the newest copy to read; it cannot be edited."),
     "keepOfflineCopy"},
};
} // namespace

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
    for (const NumberChoice& choice : NumberChoices)
    {
        form.Label(wxGetTranslation(choice.m_label), {wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL});
        const NumberSetting& setting = choice.m_setting;
        // The field's limits come from the setting, so Finish can store what the field holds
        // without a range check of its own.
        auto* field = new wxSpinCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(140, -1),
                                     wxSP_ARROW_KEYS, static_cast<int>(setting.Min()),
                                     static_cast<int>(setting.Max()), static_cast<int>(setting.Get()));
        form.Field(FormLayout::Line(
                       {{field}, {new wxStaticText(panel, wxID_ANY, wxGetTranslation(choice.m_unit))}}, 6),
                   0);
        m_numbers.emplace_back(&setting, field);
        NameControls({{field, choice.m_name}});
    }
    column->Add(form.Sizer(), 0, wxEXPAND);

    for (const FlagChoice& choice : FlagChoices)
    {
        auto* box = new wxCheckBox(panel, wxID_ANY, wxGetTranslation(choice.m_label));
        box->SetValue(choice.m_setting.Get());
        column->Add(box, 0, wxTOP, 16);
        column->AddSpacer(4);
        column->Add(new wxStaticText(panel, wxID_ANY, wxGetTranslation(choice.m_explanation)), 0, wxLEFT, 24);
        // This is the address of the setting behind the reference, not of a table member, so
        // Finish works on the same object that the rest of the program reads.
        m_flags.emplace_back(&choice.m_setting, box);
        NameControls({{box, choice.m_name}});
    }

    m_cancel = new wxButton(panel, wxID_CANCEL, _("Cancel"));
    m_ok = new wxButton(panel, wxID_OK, _("OK"));
    m_ok->SetDefault();
    FormLayout::FormWindow(this, panel, column, {m_cancel, m_ok});
    Fit();
    NameControls({{m_ok, "ok"}, {m_cancel, "cancel"}});

    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(true); });
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(false); });
    // The close event is neither skipped nor answered with Destroy: as with the two buttons, the
    // window stays until the callback closes it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(false); });
    // Takes the first pair without a check, so NumberChoices needs at least one row.
    m_numbers.front().second->SetFocus();
}

// With `save` false the controls are ignored and the callback hears false. A failed save is shown
// to the person, yet the callback still hears true, because the settings in memory have changed by
// then.
void Preferences::Finish(bool save)
{
    bool changed = false;
    if (save)
    {
        // The comparison has to come before the first Set: afterwards fields and settings would
        // agree and no change would be seen. Changing a field from 10 to 15 and back to 10 counts
        // as no change, and nothing is written.
        for (const auto& [setting, field] : m_numbers)
            changed = changed || field->GetValue() != setting->Get();
        for (const auto& [setting, box] : m_flags)
            changed = changed || box->GetValue() != setting->Get();
        if (changed)
        {
            // Once one choice differs, the whole form is stored, unchanged values included, and a
            // single Save follows for all of them.
            for (const auto& [setting, field] : m_numbers)
                setting->Set(field->GetValue());
            for (const auto& [setting, box] : m_flags)
                setting->Set(box->GetValue());
            // The person chose this just now: a choice that is not kept must not pass unsaid.
            if (const SettingsStore::Saved saved = Settings().Save(); !saved)
                Prompts().MessageBox(saved.m_problem, _("Settings Not Saved"), wxOK | wxICON_ERROR);
        }
    }
    // The callback closes this window; it is called once.
    if (auto done = std::exchange(m_done, nullptr))
        done(changed);
}
