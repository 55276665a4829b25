#pragma once

#include "platform/SecureBytes.h"

#include <chrono>

#include <wx/string.h>

// The desktop's Secret Service (any keyring daemon that owns org.freedesktop.secrets on the session
// bus), reached through libsecret, holding one secret: the per-user protection secret of one folder.
// Nothing here ever shows a prompt: a locked collection is an answer, not a question for the person.
// Every operation ends within its deadline.
class DesktopKeyring
{
  public:
    enum class Answer
    {
        Available, // the service answered: the secret was found (or there is none yet), or stored
        NoService, // no session bus, or nothing owns or can start org.freedesktop.secrets on it
        Refused,   // a service answers but the collection is locked, an error came, or time ran out
    };

    static constexpr std::chrono::milliseconds DefaultDeadline{5000};

    // The item is found by its attributes: what it is for, the user id and the folder whose files the
    // secret protects (so separate homes of one user keep separate secrets, as their key files did).
    DesktopKeyring(const wxString& folder, unsigned long userId,
                   std::chrono::milliseconds deadline = DefaultDeadline);

    // True when the environment switches the keyring off (BRIMEL_KEYRING=off): the key file is used.
    static bool SwitchedOff();

    // Available with `secret` holding the stored bytes, or empty when no item exists yet. When several
    // items match, the oldest one counts, so that programs racing to create one agree on the first.
    Answer Lookup(SecureBytes& secret) const;

    // Adds an item holding `secret` to the default collection, then looks it up again: Available with
    // `stored` holding what the keyring now gives (another program's older item wins a race).
    // NoService when the keyring has no default collection to keep it in.
    Answer Store(const SecureBytes& secret, SecureBytes& stored) const;

  private:
    wxString m_folder;
    unsigned long m_userId;
    std::chrono::milliseconds m_deadline;
};
