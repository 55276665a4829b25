#pragma once

#include <functional>

#include <wx/panel.h>

class wxButton;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// The lock screen: stands in the main window in place of the lists while the vault is locked. It
// names the address, takes the master password (the focus is in its field, Enter unlocks) and offers
// the open window to log in as someone else. The frame decides what unlocking means.
class LockPanel : public wxPanel
{
  public:
    explicit LockPanel(wxWindow* parent);

    // Called with the typed password (Unlock or Enter); the field is emptied and wiped afterwards.
    void OnUnlock(std::function<void(const wxString& password)> unlock) { m_unlock = std::move(unlock); }
    // Called by "Log in as someone else".
    void OnOtherUser(std::function<void()> otherUser) { m_otherUser = std::move(otherUser); }

    // Prepares the panel for a fresh lock of the vault of `email`. `discarded`: unsaved changes of an
    // editor were thrown away by the lock, and the panel says so.
    void Prepare(const wxString& email, bool discarded);
    // The password field gets the keyboard.
    void FocusPassword();
    // While a key is derived: the controls are disabled.
    void SetBusy(bool busy);
    // Shows `message` under the password field (a wrong password) and gives the field the focus again.
    void ShowError(const wxString& message);

  private:
    void Unlock();

    wxStaticText* m_email;
    wxTextCtrl* m_password;
    wxStaticBitmap* m_errorIcon = nullptr;
    wxStaticText* m_errorText = nullptr;
    wxStaticText* m_discarded;
    wxButton* m_unlockButton;
    wxButton* m_otherUserButton;
    std::function<void(const wxString&)> m_unlock;
    std::function<void()> m_otherUser;
};
