#pragma once

#include "cli/CliExit.h"
#include "messaging/Receivers.h"
#include "platform/SecureBytes.h"
#include "session/OpenHost.h"

#include <chrono>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

class ConsoleInput;
class ThreadSend;
class wxEventLoopBase;

// The second-factor cells of one typed line: blanks or commas separate them; always four cells,
// the missing ones empty, so that an incomplete answer is refused as the grid dialog refuses it.
std::vector<wxString> GridCellsFromLine(const wxString& line);

// The question shown for a second factor.
wxString FactorQuestion(SecondFactor factor, const wxString& username, const wxString& challenge);

// The open window of brimel-cli: it runs the log-in (session/Login.h) and the local data reader
// (vault/LocalData.h) exactly as the window's open window does, with the console for its dialogs.
// Service replies reach it as receiver 19 through the application object's pending events, which
// Open pumps until the open has ended.
class ConsoleOpen : public wxEvtHandler, public OpenHost
{
  public:
    // `pool` sends the requests of the log-in and of online second-factor copies. `deadline` bounds
    // the wait for each reply: far longer than the pool's own attempts, time-outs and redirects take.
    ConsoleOpen(ConsoleInput& input, ThreadSend& pool, std::chrono::seconds deadline = DefaultDeadline);

    static constexpr std::chrono::seconds DefaultDeadline{600};
    ~ConsoleOpen() override;

    // Opens online (empty `path`) or the file at `path`, and waits until the open has ended. True
    // when the plain vault data was handed over; the properties "keyhextemp" and "emailtemp" then hold
    // the key and address the window would take over.
    bool Open(const wxString& typedEmail, const wxString& password, const wxString& path);

    // The handed-over data (wiped when freed).
    const SecureString& Data() const { return m_data; }

    // After a failed open: the exit code and the one line for standard error.
    CliExit FailureExit() const { return m_failureExit; }
    wxString FailureLine() const;

    void OnReply(wxEVENT& event);

    // LoginHost: a message or a field error ends the open with its exit code and line.
    void OpenAgain() override;
    void HandOverData(SecureString data) override;
    void OpenProgressWindow() override {}
    void CloseProgressWindow() override {}
    void ShowMessage(const wxString& message, const wxString& caption, long style) override;
    void MarkEmailError(const wxString& message) override;
    void MarkPasswordError(const wxString& message) override;
    // Brimel-cli remembers nothing: no address, password or location is written to the settings.
    void RememberLogin() override {}
    // The second factors and the data file's codes are asked on the console.
    FactorAnswer AskSecondFactor(SecondFactor factor, const wxString& username, const wxString& challenge,
                                 wxString& value) override;
    bool AskYubikeyCode(wxString& code) override;
    bool AskMireloCode(bool offline, wxString& code) override;

  private:
    void Start();
    wxEvtHandler* ReplyReceiver() override { return this; }
    void Send(wxEVENT& request, const wxString& command) override;
    void Fail(CliExit exit, const wxString& caption, const wxString& message);
    bool AskCode(const wxString& question, wxString& code);
    void Finish();
    void OnDeadline(wxTimerEvent& event);

    ConsoleInput& m_input;
    ThreadSend& m_pool;
    LiveReceiver m_receiver{this};
    wxString m_typedEmail;
    wxString m_password;
    wxString m_path;
    int m_outstanding = 0; // requests whose reply has not arrived
    bool m_ended = false;
    bool m_handedOver = false;
    SecureString m_data;
    CliExit m_failureExit = ExitFailure;
    wxString m_failureCaption;
    wxString m_failureText;
    wxEventLoopBase* m_loop = nullptr;
    std::chrono::seconds m_deadline;
    wxTimer m_deadlineTimer{this};
};
