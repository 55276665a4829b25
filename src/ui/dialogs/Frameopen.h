#pragma once

#include "messaging/Event.h"
#include "messaging/Receivers.h"
#include "session/OfflineCopy.h"
#include "session/OpenHost.h"
#include "ui/dialogs/FBframeopen.h"

#include <map>

#include <wx/stattext.h>

// The open / log-in window. It derives the key from the typed address and password and opens the
// data online (the log-in in session/Login.h) or from a file (the local data reader), then reports to the
// window that opened it with NotifyCaller. Receiver 19 for the service's replies.
class Frameopen : public FBframeopen, public OpenHost
{
  public:
    // `request` names the caller, its id and the callback ("opendone").
    explicit Frameopen(const wxEVENT& request);
    ~Frameopen() override;

    // Every reply addressed to id 19: the log-in and the three verify replies.
    void OnLoginReply(wxEVENT& event);

    // The single report to the caller: "ok" without data, or "parsexml" with the plain data.
    void NotifyCaller(const wxString& action, const SecureString* data = nullptr);

    void RewriteDB();

    // Open, as the button does.
    void Open();

    // LocalDataHost and LoginHost.
    void OpenAgain() override;
    void HandOverData(SecureString data) override;
    void OpenProgressWindow() override;
    void CloseProgressWindow() override;
    bool AskYubikeyCode(wxString& code) override;
    bool AskMireloCode(bool offline, wxString& code) override;
    void ShowMessage(const wxString& message, const wxString& caption, long style) override;
    void MarkEmailError(const wxString& message) override;
    void MarkPasswordError(const wxString& message) override;
    FactorAnswer AskSecondFactor(SecondFactor factor, const wxString& username, const wxString& challenge,
                                 wxString& value) override;
    void RememberLogin() override;
    // Keys are derived off the main thread while the progress window is up.
    wxEvtHandler* DerivationReceiver() override { return this; }
    // Offers the newest offline copy of the typed address, when one is kept.
    bool OfferOfflineCopy(const wxString& message) override;

    // For tests and screenshots: the controls as the user sees them.
    wxComboBox* EmailField() const { return m_email; }
    wxTextCtrl* PasswordField() const { return m_password; }
    wxComboBox* DataFileField() const { return m_dataFile; }
    wxRadioButton* OnlineButton() const { return m_online; }
    wxRadioButton* FileButton() const { return m_file; }
    wxCheckBox* RememberEmailBox() const { return m_rememberEmail; }
    wxCheckBox* RememberPasswordBox() const { return m_rememberPassword; }
    bool EmailMarked() const { return m_emailErrorText->IsShown(); }
    bool PasswordMarked() const { return m_passwordErrorText->IsShown(); }
    bool DataFileMarked() const { return m_fileErrorText->IsShown(); }
    wxString EmailError() const { return m_emailErrorText->GetLabel(); }
    wxString PasswordError() const { return m_passwordErrorText->GetLabel(); }
    wxString DataFileError() const { return m_fileErrorText->GetLabel(); }
    bool CapsLockNoticeShown() const;
    wxButton* OpenOfflineCopyButton() const { return m_openOfflineCopy; }
    void ClickOpen();
    void ClickCancel();

    // The text the data-file box shows when nothing is chosen.
    static wxString DataFilePrompt();

  protected:
    void OnCloseWindow(wxCloseEvent& event) override;
    void OnEmailSelected(wxCommandEvent& event) override;
    void OnEmailFocus(wxFocusEvent& event) override;
    void OnCharHook(wxKeyEvent& event) override;
    void OnRemoveEmail(wxCommandEvent& event) override;
    void OnPasswordChar(wxKeyEvent& event) override;
    void OnPasswordFocus(wxFocusEvent& event) override;
    void OnForgotPassword(wxHyperlinkEvent& event) override;
    void OnOnlineSelected(wxCommandEvent& event) override;
    void OnFileSelected(wxCommandEvent& event) override;
    void OnFilePicked(wxFileDirPickerEvent& event) override;
    void OnPickerFocus(wxFocusEvent& event) override;
    void OnDataFileFocus(wxFocusEvent& event) override;
    void OnRemoveDataFile(wxCommandEvent& event) override;
    void OnRememberEmail(wxCommandEvent& event) override;
    void OnRememberPassword(wxCommandEvent& event) override;
    void OnOpen(wxCommandEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;
    void OnOpenOfflineCopy(wxCommandEvent& event) override;

  private:
    void LoadRememberedSettings();
    void ShowCapsLockNotice(bool on);
    // Marks the fields the open's checks refused; true when there was one.
    bool MarkInputErrors(const OpenInputErrors& errors);
    void HideOfflineOffer();
    // Opens the offered copy read-only with the typed address and password.
    void OpenOfflineCopy();
    // Derives the key on a worker thread and reads the data file at `path` with it; `notice` goes to
    // the status bar after the address.
    void ReadDataFile(const wxString& email, const wxString& password, const wxString& path,
                      const wxString& notice);
    void GrowToFit();
    void AddEmail(const wxString& typed, const wxString& password);
    std::vector<wxString> Items(const wxComboBox* box) const;
    wxEvtHandler* ReplyReceiver() override { return this; }
    // Queues a request; when it cannot be queued, closes the progress window and says so.
    void Send(wxEVENT& request, const wxString& command) override;

    LiveReceiver m_receiver{this};
    wxEVENT m_request;
    std::map<wxString, wxString> m_passwords;
    OfflineCopy::Kept m_offeredCopy;
    // An open of the offered copy is under way: opening again (a new iteration count) opens it again.
    bool m_openingOfflineCopy = false;
};
