/*
 * Stands in for the window while a local file is read, recording the reader's calls and answering
 * its code dialogs from a queue. Open and the reader can call each other: the reader may call
 * OpenAgain, which counts the reopening and runs Open within the same call. Afterwards Outcome
 * sums up the recorded lists in one word for the test to compare.
 */
#include "ScriptedHost.h"

#include "crypto/KeyDerivation.h"
#include "vault/LocalData.h"

#include <gtest/gtest.h>

ScriptedHost::ScriptedHost(const wxString& email, const wxString& password, const wxString& path)
    : m_email(email), m_password(password), m_path(path)
{
}

void ScriptedHost::Open()
{
    // The key is derived anew on each call, so a count changed by the reader takes effect when it
    // opens again.
    OpenLocalData(DeriveKeyHex(m_email, m_password), m_email, *this, m_path, Properties());
}

void ScriptedHost::OpenAgain()
{
    // Counted before the check, so the sixth reopening fails. ASSERT_LE then returns from this
    // function, which ends the recursion.
    ++m_reopens;
    // A reader that kept opening again would never end; the tests stop it here.
    ASSERT_LE(m_reopens, 5) << "the reader keeps opening again";
    Open();
}

void ScriptedHost::HandOverData(SecureString data)
{
    m_handovers.emplace_back(data.begin(), data.end());
}

bool ScriptedHost::NextAnswer(wxString& code)
{
    if (m_answers.empty())
    {
        // The failure is recorded and the dialog counts as cancelled, so the reader can still
        // finish.
        ADD_FAILURE() << "a dialog without a scripted answer";
        return false;
    }
    std::optional<wxString> answer = m_answers.front();
    m_answers.pop_front();
    if (!answer)
        return false;
    code = *answer;
    return true;
}

bool ScriptedHost::AskYubikeyCode(wxString& code)
{
    m_questions.push_back("yubikey");
    return NextAnswer(code);
}

bool ScriptedHost::AskMireloCode(bool offline, wxString& code)
{
    m_questions.push_back(offline ? "mirelo offline" : "mirelo");
    return NextAnswer(code);
}

void ScriptedHost::ShowMessage(const wxString& message, const wxString& caption, long style)
{
    m_messages.push_back({caption, message, style});
}

std::string ScriptedHost::Outcome() const
{
    // Questions and reopenings are steps on the way, not results, so they are left out of the sum.
    const std::size_t count = m_handovers.size() + m_messages.size() + m_requests.size();
    if (count > 1)
        return "several";
    if (!m_handovers.empty())
        return "handover";
    if (!m_messages.empty())
        return "message:" + m_messages.front().caption.utf8_string();
    if (!m_requests.empty())
        return "verify:" + m_requests.front().command.utf8_string();
    return "nothing";
}
