#pragma once

#include "ground/UserPrompts.h"

#include <mutex>
#include <vector>

class ConsoleInput;

// The prompts of brimel-cli. Messages are kept, not shown: the program ends with one line on standard
// error for the failure that stopped it. Questions are answered "cancel" (a script has nobody to ask);
// passwords and proxy credentials are read from the terminal; reading standard input, a server's or
// proxy's request for credentials is refused.
class ConsolePrompts : public UserPrompts
{
  public:
    struct Message
    {
        wxString caption;
        wxString text;
    };

    explicit ConsolePrompts(ConsoleInput& input) : m_input(input) {}

    int MessageBox(const wxString& message, const wxString& caption, long style) override;
    bool AskPassword(const wxString& message, const wxString& caption, wxString& password) override;
    bool AskCredentials(const wxString& message, wxString& user, wxString& password) override;

    std::vector<Message> Messages() const;

  private:
    ConsoleInput& m_input;
    mutable std::mutex m_lock;
    std::vector<Message> m_messages;
};
