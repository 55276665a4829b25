#pragma once

#include "app/UserPrompts.h"

#include <mutex>
#include <vector>

class Consoleinput;

// The prompts of brimel-cli. Messages are kept, not shown: the program ends with one line on standard
// error for the failure that stopped it. Questions are answered "cancel" (a script has nobody to ask);
// passwords and proxy credentials are read from the terminal; reading standard input, a server's or
// proxy's request for credentials is refused.
class Consoleprompts : public UserPrompts
{
  public:
    struct Message
    {
        wxString caption;
        wxString text;
    };

    explicit Consoleprompts(Consoleinput& input) : m_input(input) {}

    int MessageBox(const wxString& message, const wxString& caption, long style) override;
    bool AskPassword(const wxString& message, const wxString& caption, wxString& password) override;
    bool AskCredentials(const wxString& message, wxString& user, wxString& password) override;

    std::vector<Message> Messages() const;

  private:
    Consoleinput& m_input;
    mutable std::mutex m_lock;
    std::vector<Message> m_messages;
};
