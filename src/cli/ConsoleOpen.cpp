/*
 * Opens the vault for the command line, either by logging in to the service or by reading a data
 * file, and turns the callbacks of both into console questions and one recorded failure. Open
 * calls Start, which may finish at once or leave requests with the thread pool; in that case an
 * event loop runs until OnReply or OnDeadline ends it. m_outstanding counts the replies still
 * expected and m_ended marks the open as over, and together they decide when the loop stops. Open
 * does not reset these, so an object serves for one open.
 */
#include "cli/ConsoleOpen.h"

#include "cli/ConsoleInput.h"
#include "crypto/KeyDerivation.h"
#include "ground/PropertyStore.h"
#include "ground/UserPrompts.h"
#include "messaging/Event.h"
#include "messaging/ThreadSend.h"
#include "vault/LocalData.h"
#include "vault/SecretText.h"
#include "vault/TypedCopy.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/intl.h>
#include <wx/tokenzr.h>

std::vector<wxString> GridCellsFromLine(const wxString& line)
{
    std::vector<wxString> cells;
    // wxTOKEN_STRTOK treats a run of separators as one, so "a, b" gives two values and not an
    // empty one in between. Too few values are filled up with empty cells by the resize below.
    wxStringTokenizer tokenizer(line, " \t,", wxTOKEN_STRTOK);
    while (tokenizer.HasMoreTokens())
        cells.push_back(tokenizer.GetNextToken());
    // More values than cells is as wrong as fewer: the answer is refused rather than cut.
    if (cells.size() > 4)
        cells.assign(4, wxString());
    cells.resize(4);
    return cells;
}

wxString FactorQuestion(SecondFactor factor, const wxString& username, const wxString& challenge)
{
    switch (factor)
    {
    case SecondFactor::Yubikey:
        return wxString::Format(_("YubiKey one-time password for %s: "), username);
    case SecondFactor::GoogleAuth:
        return wxString::Format(_("Google Authenticator verification code for %s: "), username);
    case SecondFactor::Mirelo:
        return wxString::Format(_("Korvatin Mirelo one-time password for %s: "), username);
    case SecondFactor::Grid:
        break;
    }
    // Each token brings its own leading blank, so A1 and B2 give " A1 B2"; that is why the text
    // below has no blank after "cells".
    wxString cells;
    for (const wxString& token : GridChallengeTokens(challenge))
        cells << " " << token;
    return wxString::Format(_("Grid values for %s, cells%s (four values separated by blanks): "), username,
                            cells);
}

ConsoleOpen::ConsoleOpen(ConsoleInput& input, ThreadSend& pool, std::chrono::seconds deadline)
    : m_input(input), m_pool(pool), m_deadline(deadline)
{
    Bind(wxEVT_BRIMEL, &ConsoleOpen::OnReply, this, ReceiverOpen);
    Bind(wxEVT_TIMER, &ConsoleOpen::OnDeadline, this);
}

ConsoleOpen::~ConsoleOpen()
{
    // The timer is stopped and both handlers are unbound before the members go, so no event
    // reaches an object that is half destroyed.
    m_deadlineTimer.Stop();
    Unbind(wxEVT_TIMER, &ConsoleOpen::OnDeadline, this);
    Unbind(wxEVT_BRIMEL, &ConsoleOpen::OnReply, this, ReceiverOpen);
    WipeText(m_password);
}

bool ConsoleOpen::Open(const wxString& typedEmail, const wxString& password, const wxString& path)
{
    m_typedEmail = typedEmail;
    m_password = password;
    m_path = path;
    Start();
    if (!m_ended && m_outstanding > 0)
    {
        // wxBase's own loop: brimel-cli has no display, so not the toolkit's.
        wxConsoleEventLoop loop;
        m_loop = &loop;
        // A reply queued before the loop ran is waiting already.
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->ProcessPendingEvents();
        // The pending events may have included the last reply, which ends the open before the loop
        // has started. Without this second test the loop would run with nothing left to wait for.
        if (!m_ended && m_outstanding > 0)
        {
            m_deadlineTimer.StartOnce(static_cast<int>(m_deadline.count() * 1000));
            loop.Run();
        }
        m_deadlineTimer.Stop();
        m_loop = nullptr;
    }
    // The password is wiped only now because OpenAgain calls Start again during the loop, and
    // Start needs it.
    WipeText(m_password);
    return m_handedOver;
}

// The open window's Open with the address, password and location as given.
void ConsoleOpen::Start()
{
    if (m_path.empty())
    {
        StartOnlineLogin(*this, m_typedEmail, m_password);
        return;
    }
    const wxString email = NormaliseEmail(m_typedEmail);
    const wxString keyText = DeriveKeyHex(email, m_password);
    Properties().SetString("loc", "file");
    Properties().SetString("keyhextemp", keyText);
    Properties().SetString("emailtemp", email);
    OpenLocalData(keyText, email, *this, m_path);
    // Reading a file may need no reply at all, so the end is checked here as well. If a
    // second-factor request is on its way, Finish returns and OnReply calls it later.
    Finish();
}

void ConsoleOpen::OnReply(wxEVENT& event)
{
    if (m_ended)
        return; // given up on already
    // The count goes down before the reply is handled, because the handler may send a follow-up
    // request: 1 becomes 0, then 1 again, and Finish sees that the open goes on.
    if (m_outstanding > 0)
        --m_outstanding;
    if (event.GetString("cmd") == "brimelgetdataack")
        HandleLoginReply(*this, event);
    else
    {
        VerifyReply reply;
        if (ReadVerifyReply(event, reply))
            HandleVerifyReply(*this, reply);
    }
    Finish();
    // Each reply restarts the wait for the next one.
    if (!m_ended && m_loop != nullptr)
        m_deadlineTimer.StartOnce(static_cast<int>(m_deadline.count() * 1000));
}

// Nothing came back in time: the open ends as a network failure rather than waiting for ever.
void ConsoleOpen::OnDeadline(wxTimerEvent&)
{
    if (m_ended)
        return;
    Fail(ExitNetwork, _("Internet Connectivity Failure"), _("The service did not answer in time."));
    // Set directly, since Finish would return while m_outstanding is above zero. A reply that
    // still arrives is then ignored by OnReply.
    m_ended = true;
    if (m_loop != nullptr)
        m_loop->ScheduleExit();
}

// The open has ended when nothing more is on its way: a hand-over, a message, or a dialog the
// person left without an answer.
void ConsoleOpen::Finish()
{
    if (m_outstanding > 0 || m_ended)
        return;
    m_ended = true;
    // No data and no recorded message means that a question was left unanswered, so this gives the
    // failure a text.
    if (!m_handedOver && m_failureText.empty())
        Fail(ExitCredentials, wxString(), _("No second factor was given."));
    if (m_loop != nullptr)
        m_loop->ScheduleExit();
}

void ConsoleOpen::Fail(CliExit exit, const wxString& caption, const wxString& message)
{
    // The first failure is kept, as later ones tend to follow from it. An empty message does not
    // count as recorded, so a later one can still take its place.
    if (!m_failureText.empty())
        return;
    m_failureExit = exit;
    m_failureCaption = caption;
    m_failureText = message;
}

wxString ConsoleOpen::FailureLine() const
{
    return ErrorLine(m_failureCaption, m_failureText);
}

void ConsoleOpen::OpenAgain()
{
    // The reading or log-in that asked for this stops right after; this one takes its place.
    Start();
}

void ConsoleOpen::HandOverData(SecureString data)
{
    m_data = std::move(data);
    // This only marks success; the Finish that follows the handler ends the loop.
    m_handedOver = true;
}

bool ConsoleOpen::AskCode(const wxString& question, wxString& code)
{
    SecureString line;
    // False means that the input ended or the terminal is not open. An empty line is an answer and
    // gives true with an empty code, which the caller has to judge.
    if (!m_input.ReadLine(question, true, line))
        return false;
    code = TextFromUtf8(std::string_view(line.data(), line.size()));
    return true;
}

bool ConsoleOpen::AskYubikeyCode(wxString& code)
{
    return AskCode(_("YubiKey one-time password for this data file: "), code);
}

bool ConsoleOpen::AskMireloCode(bool offline, wxString& code)
{
    return AskCode(offline ? _("Korvatin Mirelo offline password for this data file: ")
                           : _("Korvatin Mirelo one-time password for this data file: "),
                   code);
}

FactorAnswer ConsoleOpen::AskSecondFactor(SecondFactor factor, const wxString& username,
                                          const wxString& challenge, wxString& value)
{
    // The answer is checked in a local variable, so `value` is written only with Entered.
    wxString answer;
    if (!AskCode(FactorQuestion(factor, username, challenge), answer))
        return FactorAnswer::Cancelled;
    switch (factor)
    {
    case SecondFactor::Yubikey:
    case SecondFactor::GoogleAuth:
        if (!IsYubikeyCodeValid(factor == SecondFactor::Yubikey ? "yubikey" : "googleauth", answer))
            return FactorAnswer::Incomplete;
        break;
    case SecondFactor::Mirelo:
        if (answer.empty())
            return FactorAnswer::Incomplete;
        break;
    case SecondFactor::Grid:
    {
        const std::vector<wxString> cells = GridCellsFromLine(answer);
        if (!IsGridComplete(cells))
            return FactorAnswer::Incomplete;
        // The service gets the four cells as GridResponse combines them, not the line as it was
        // typed.
        answer = GridResponse(cells);
        break;
    }
    }
    value = answer;
    return FactorAnswer::Entered;
}

void ConsoleOpen::SendVerifyRequest(const VerifyRequest& request)
{
    wxEVENT event;
    for (const auto& [key, value] : request.parameters)
        event.SetString(key, value);
    // The reply command and receiver set here bring the answer back to OnReply, where any name
    // other than "brimelgetdataack" is read as a verification reply.
    event.SetCallback(this, ReceiverOpen, request.replyCommand);
    Send(event, request.command);
}

void ConsoleOpen::PostRequest(wxEVENT& request, const wxString& command)
{
    request.SetCallback(this, ReceiverOpen, "brimelgetdataack");
    Send(request, command);
}

void ConsoleOpen::Send(wxEVENT& request, const wxString& command)
{
    // Only a request that was queued is counted. Counting a refused one would keep the loop
    // waiting for a reply that cannot come, until the deadline.
    if (m_pool.Post(request, command))
        ++m_outstanding;
    else
        Fail(ExitFailure, wxString(), _("The request to the service could not be queued."));
}

void ConsoleOpen::ShowMessage(const wxString& message, const wxString& caption, long style)
{
    Prompts().MessageBox(message, caption, style);
    // The exit code is worked out from the caption alone, so the caption must be passed as it was
    // shown, translation included.
    Fail(ExitForMessage(caption), caption, message);
}

void ConsoleOpen::MarkEmailError(const wxString& message)
{
    // There is no input field to mark here, so the error becomes the failure of the whole open,
    // with a caption of its own.
    Fail(ExitCredentials, _("Wrong e-mail address"), message);
}

void ConsoleOpen::MarkPasswordError(const wxString& message)
{
    Fail(ExitCredentials, _("Wrong password"), message);
}
