/*
 * Stands in for dialogs on a console: messages are stored under a lock and answered at once from
 * their style bits, while passwords and credentials are read a line at a time through the shared
 * ConsoleInput into wiping buffers before they reach the caller's strings.
 */
#include "cli/ConsolePrompts.h"

#include "cli/ConsoleInput.h"
#include "vault/SecretText.h"

#include <wx/intl.h>

int ConsolePrompts::MessageBox(const wxString& message, const wxString& caption, long style)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_messages.push_back({caption, message});
    }
    // Yes/No is tested first, so a box that also offers Cancel gets wxNO, not wxCANCEL.
    if (style & wxYES_NO)
        return wxNO;
    return (style & wxCANCEL) ? wxCANCEL : wxOK;
}

bool ConsolePrompts::AskPassword(const wxString& message, const wxString& caption, wxString& password)
{
    SecureString line;
    if (!m_input.ReadLine(caption + ": " + message + " ", true, line))
        return false;
    WipeText(password);
    password = TextFromUtf8(std::string_view(line.data(), line.size()));
    return true;
}

bool ConsolePrompts::AskCredentials(const wxString& message, wxString& user, wxString& password)
{
    // A script's standard input holds the master password and codes, nothing meant for a server
    // that asks: the request fails instead.
    if (m_input.FromStdin())
        return false;
    SecureString name, secret;
    m_input.Show(message + "\n");
    // Both lines are read before either output changes, so giving up at the second leaves the
    // caller's values as they were.
    if (!m_input.ReadLine(_("User name: "), false, name) || !m_input.ReadLine(_("Password: "), true, secret))
        return false;
    user = TextFromUtf8(std::string_view(name.data(), name.size()));
    WipeText(password);
    password = TextFromUtf8(std::string_view(secret.data(), secret.size()));
    return true;
}

std::vector<ConsolePrompts::Message> ConsolePrompts::Messages() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_messages;
}
