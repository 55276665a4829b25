/*
 * Builds the panel that stands in for the main view while the vault is locked and passes the
 * user's choice on. It checks no password itself: Unlock hands the typed text to the m_unlock
 * callback, and the owner answers by hiding the panel or by calling ShowError. Prepare has to run
 * before the panel is shown again, as it removes what the last use left behind. SetBusy switches
 * the input off while an attempt is running.
 */
#include "ui/main/LockPanel.h"

#include "ui/ControlNames.h"
#include "ui/FormLayout.h"
#include "vault/SecretText.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ICON_ERROR.xpm"
#include "ICON_FRAME.xpm"

LockPanel::LockPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "lockScreen")
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticBitmap(this, wxID_ANY, wxBitmap(ICON_FRAME_xpm)), 0,
                wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 10);
    auto* title = new wxStaticText(this, wxID_ANY, _("Your vault is locked"));
    title->SetFont(title->GetFont().Scaled(1.5f).Bold());
    column->Add(title, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 6);
    m_email = new wxStaticText(this, wxID_ANY, wxEmptyString);
    column->Add(m_email, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 4);
    m_discarded = new wxStaticText(this, wxID_ANY, _("Unsaved changes were discarded"));
    m_discarded->SetForegroundColour(wxColour(200, 0, 0));
    column->Add(m_discarded, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 4);

    FormLayout::Form form(this);
    form.Label(_("Master Password"), {wxALIGN_TOP | wxALIGN_RIGHT, 6});
    auto* passwordColumn = new wxBoxSizer(wxVERTICAL);
    m_password = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(240, -1),
                                wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    passwordColumn->Add(m_password, 0, wxEXPAND);
    const wxBitmap errorIcon(ICON_ERROR_xpm);
    // AddMarker fills in m_errorIcon and m_errorText, which Prepare hides and ShowError shows.
    FormLayout::AddMarker(passwordColumn, this, {errorIcon, wxALIGN_TOP, wxColour(200, 0, 0)},
                          _("Password error text"), m_errorIcon, m_errorText);
    form.Field(passwordColumn);
    column->Add(form.Sizer(), 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 10);

    m_unlockButton = new wxButton(this, wxID_ANY, _("Unlock"));
    m_otherUserButton = new wxButton(this, wxID_ANY, _("Log in as someone else"));
    column->Add(FormLayout::ButtonRow({m_otherUserButton, m_unlockButton}, 8), 0,
                wxALIGN_CENTER_HORIZONTAL | wxTOP, 12);

    // The form stands in the middle of the window, whatever its size.
    auto* outer = new wxBoxSizer(wxVERTICAL);
    // Spare height is shared one part above to two below: 300 spare pixels put 100 over the form
    // and 200 under it.
    outer->AddStretchSpacer(1);
    outer->Add(column, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 20);
    outer->AddStretchSpacer(2);
    SetSizer(outer);

    NameControls({{m_password, "lockPassword"},
                  {m_errorText, "lockError"},
                  {m_discarded, "lockDiscarded"},
                  {m_unlockButton, "unlock"},
                  {m_otherUserButton, "otherUser"}});
    // Enter and the button take the same path, so the busy check in Unlock covers both.
    m_password->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Unlock(); });
    m_unlockButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Unlock(); });
    m_otherUserButton->Bind(wxEVT_BUTTON,
                            [this](wxCommandEvent&)
                            {
                                if (m_otherUser)
                                    m_otherUser();
                            });
}

void LockPanel::Prepare(const wxString& email, bool discarded)
{
    m_email->SetLabel(email);
    m_discarded->Show(discarded);
    m_password->Clear();
    FormLayout::HideMarker(m_password, m_errorIcon, m_errorText);
    // A successful unlock leaves the panel busy, so the controls are enabled again here for the
    // next lock.
    SetBusy(false);
    Layout();
}

void LockPanel::FocusPassword()
{
    m_password->SetFocus();
}

void LockPanel::SetBusy(bool busy)
{
    m_password->Enable(!busy);
    m_unlockButton->Enable(!busy);
    m_otherUserButton->Enable(!busy);
}

void LockPanel::ShowError(const wxString& message)
{
    FormLayout::ShowMarker(m_password, m_errorIcon, m_errorText, message);
    // The password field must be enabled before it is given the focus below, since a disabled
    // control cannot take it.
    SetBusy(false);
    Layout();
    m_password->SelectAll();
    FocusPassword();
}

void LockPanel::Unlock()
{
    // The disabled button is the sign of a running attempt, which also stops an Enter key event
    // that still arrives.
    if (!m_unlockButton->IsEnabled())
        return;
    wxString password = m_password->GetValue();
    // Cleared before the callback, so the field no longer holds the password while the key is
    // derived, and is empty for the next try.
    m_password->Clear();
    if (m_unlock)
        m_unlock(password);
    // Wiped after the callback has returned, because the callback receives this string by name and
    // needs it intact.
    WipeText(password);
}
