#pragma once

#include "ground/UserPrompts.h"

#include <deque>
#include <mutex>
#include <vector>

// Prompts for tests: records every message box and answers from a script. Without a scripted
// answer a message box is answered OK (or Yes) and every question is cancelled.
class RecordingPrompts : public UserPrompts
{
  public:
    struct Message
    {
        wxString text;
        wxString caption;
        long style = 0;
    };

    int MessageBox(const wxString& message, const wxString& caption, long style) override;
    bool AskPassword(const wxString& message, const wxString& caption, wxString& password) override;
    bool AskCredentials(const wxString& message, wxString& user, wxString& password) override;

    // The next answers, used in order.
    void QueueButton(int button);
    void QueuePassword(const wxString& password); // an empty text cancels
    void QueueCredentials(const wxString& user, const wxString& password);

    std::vector<Message> Messages() const;
    std::vector<wxString> PasswordQuestions() const;
    int CredentialQuestions() const;
    void Clear();

    // The prompts installed by the test main.
    static RecordingPrompts& Installed();

  private:
    mutable std::mutex m_lock;
    std::vector<Message> m_messages;
    std::vector<wxString> m_passwordQuestions;
    int m_credentialQuestions = 0;
    std::deque<int> m_buttons;
    std::deque<wxString> m_passwords;
    std::deque<std::pair<wxString, wxString>> m_credentials;
};
