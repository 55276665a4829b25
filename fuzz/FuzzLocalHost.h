#pragma once

#include "vault/LocalDataHost.h"

#include <string_view>
#include <vector>

#include <wx/string.h>

// The open window for the local data targets: the reading uses the fuzzers' fixed key whatever the
// iteration count, every dialog is answered (the Mirelo offline password and the online service's
// key are the fixed key text, the YubiKey code is FuzzYubikeyCode), and a verify request is answered
// at once by an accepting reply. A reading that opens again without end, ends in more or fewer than
// one outcome, or hands over something that is not vault data stops the program.
class FuzzLocalHost : public LocalDataHost
{
  public:
    explicit FuzzLocalHost(const wxString& path);

    // One whole reading of the file, the verify reply included; process-wide state (iteration count,
    // properties) is put back afterwards.
    void Read();

    void OpenAgain() override;
    void HandOverData(SecureString data) override;
    void OpenProgressWindow() override {}
    void CloseProgressWindow() override {}
    bool AskYubikeyCode(wxString& code) override;
    bool AskMireloCode(bool offline, wxString& code) override;
    void SendVerifyRequest(const VerifyRequest& request) override;
    void ShowMessage(const wxString& message, const wxString& caption, long style) override;

  private:
    void ExpectOneOutcome(const char* step);

    wxString m_path;
    int m_reopens = 0;
    int m_outcomes = 0;
    std::vector<VerifyRequest> m_requests;
};

// The normalised address the targets read files for.
const wxString& FuzzEmail();

// The YubiKey code of the host's dialog (44 characters).
const wxString& FuzzYubikeyCode();
