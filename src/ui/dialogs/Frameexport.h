#pragma once

#include "messaging/Event.h"
#include "messaging/Receivers.h"
#include "ui/dialogs/FBframeexport.h"

class Vault;

// The export window: checks the master password against the open vault, picks the output path and
// writes the encrypted copy itself; a CSV export is handed back to the window that opened it
// ("exportcsv" with the path). It remembers its choices in six settings keys.
class Frameexport : public FBframeexport
{
  public:
    // `vault` is the vault on show (written by the encrypted export); it must outlive the window.
    Frameexport(const wxEVENT& request, const Vault* vault);
    ~Frameexport() override;

    // Rewrites the six remembered export keys from the controls.
    void RewriteExportDB();

    // Empties the password field (the vault is locking and the window goes with it).
    void DiscardInput();

  protected:
    void OnCloseWindow(wxCloseEvent& event) override;
    void OnEncryptedSelected(wxCommandEvent& event) override;
    void OnCsvSelected(wxCommandEvent& event) override;
    void OnPasswordFocus(wxFocusEvent& event) override;
    void OnLocationFocus(wxFocusEvent& event) override;
    void OnRemoveLocation(wxCommandEvent& event) override;
    void OnLocationPicked(wxFileDirPickerEvent& event) override;
    void OnPickerFocus(wxFocusEvent& event) override;
    void OnRememberPassword(wxCommandEvent& event) override;
    void OnExport(wxCommandEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;

  private:
    void OnReply(wxEVENT& event);
    void ClearPasswordMarker();
    void ClearLocationMarker();
    void RememberLocation(const wxString& path);
    void NotifyCaller(const wxString& action, const wxString& path = wxString());

    wxEVENT m_request;
    const Vault* m_vault;
    LiveReceiver m_receiver;
};
