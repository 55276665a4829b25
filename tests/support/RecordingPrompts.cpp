/*
 * Stands in for dialogs in tests: each question is recorded or counted, then answered at once from
 * what the test queued beforehand. Message boxes, passwords and credentials have separate queues,
 * each used first in, first out. One mutex guards queues and records together, so questions may
 * come from another thread than the test's.
 */
#include "support/RecordingPrompts.h"

int RecordingPrompts::MessageBox(const wxString& message, const wxString& caption, long style)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_messages.push_back({message, caption, style});
    if (!m_buttons.empty())
    {
        int button = m_buttons.front();
        m_buttons.pop_front();
        return button;
    }
    // Either the wxYES or the wxNO bit in style is enough to get Yes.
    return (style & wxYES_NO) ? wxYES : wxOK;
}

bool RecordingPrompts::AskPassword(const wxString& message, const wxString&, wxString& password)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_passwordQuestions.push_back(message);
    // The question is on record even when it is cancelled here; password then keeps the caller's
    // value.
    if (m_passwords.empty())
        return false;
    password = m_passwords.front();
    m_passwords.pop_front();
    return !password.empty();
}

bool RecordingPrompts::AskCredentials(const wxString&, wxString& user, wxString& password)
{
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_credentialQuestions;
    if (m_credentials.empty())
        return false;
    user = m_credentials.front().first;
    password = m_credentials.front().second;
    m_credentials.pop_front();
    // Unlike an empty password above, empty credentials still count as an answer.
    return true;
}

void RecordingPrompts::QueueButton(int button)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_buttons.push_back(button);
}

void RecordingPrompts::QueuePassword(const wxString& password)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_passwords.push_back(password);
}

void RecordingPrompts::QueueCredentials(const wxString& user, const wxString& password)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_credentials.emplace_back(user, password);
}

std::vector<RecordingPrompts::Message> RecordingPrompts::Messages() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_messages;
}

std::vector<wxString> RecordingPrompts::PasswordQuestions() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_passwordQuestions;
}

int RecordingPrompts::CredentialQuestions() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_credentialQuestions;
}

// Unused answers go too, so none is left for a later question.
void RecordingPrompts::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_messages.clear();
    m_passwordQuestions.clear();
    m_credentialQuestions = 0;
    m_buttons.clear();
    m_passwords.clear();
    m_credentials.clear();
}

RecordingPrompts& RecordingPrompts::Installed()
{
    // Requires that Prompts() refers to a RecordingPrompts; static_cast does not check it.
    return static_cast<RecordingPrompts&>(Prompts());
}
