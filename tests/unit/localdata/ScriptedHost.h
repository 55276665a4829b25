#pragma once

#include "vault/LocalDataHost.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

// The open window for the tests: opening derives the key with the current iteration count and runs
// OpenLocalData, exactly as the window's Open does; every call of the reader is recorded, and the
// code dialogs answer from a script.
class ScriptedHost : public LocalDataHost
{
  public:
    struct Message
    {
        wxString caption;
        wxString text;
        long style = 0;
    };

    ScriptedHost(const wxString& email, const wxString& password, const wxString& path);

    // The window's Open: key derivation and the reading.
    void Open();

    void OpenAgain() override;
    void HandOverData(SecureString data) override;
    void OpenProgressWindow() override { ++m_progressOpened; }
    void CloseProgressWindow() override { ++m_progressClosed; }
    bool AskYubikeyCode(wxString& code) override;
    bool AskMireloCode(bool offline, wxString& code) override;
    void SendVerifyRequest(const VerifyRequest& request) override { m_requests.push_back(request); }
    void ShowMessage(const wxString& message, const wxString& caption, long style) override;

    // The next dialog answers, in order; no value cancels.
    void Answer(std::optional<wxString> code) { m_answers.push_back(std::move(code)); }

    // The single outcome of the reading: "handover", "message:<caption>", "verify:<command>" or
    // "nothing"; "several" when there was more than one.
    std::string Outcome() const;

    std::vector<std::string> m_handovers;
    std::vector<Message> m_messages;
    std::vector<VerifyRequest> m_requests;
    std::vector<std::string> m_questions; // "yubikey", "mirelo", "mirelo offline"
    int m_reopens = 0;
    int m_progressOpened = 0;
    int m_progressClosed = 0;

  private:
    bool NextAnswer(wxString& code);

    wxString m_email;
    wxString m_password;
    wxString m_path;
    std::deque<std::optional<wxString>> m_answers;
};
