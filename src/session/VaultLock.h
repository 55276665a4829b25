#pragma once

#include "crypto/KeyCheck.h"
#include "ground/PropertyStore.h"
#include "platform/SecureBytes.h"

#include <cstdint>
#include <string_view>

#include <wx/string.h>

// What a locked vault keeps so that it can be unlocked without the service: the vault data as the
// open read it (the service's reply or the file's contents after the outer layer; every secret value
// in it still encrypted under the vault key), the address and iteration count the key is derived with,
// and a check of that key. It never holds the key itself. Main thread only.
class VaultLock
{
  public:
    // A vault was opened from `data`: kept for unlocking, in place of anything kept before.
    // `editing`: whether the vault came from the service and may be edited.
    void KeepOpened(SecureString data, const wxString& email, std::int32_t iterations, bool editing);

    // Entries were changed since the open (saved to the service): the kept data no longer shows them,
    // so the lock writes the entries as they stand now (see Lock).
    void EntriesChanged() { m_stale = true; }
    bool Stale() const { return m_stale; }

    // Whether there is an unlocked vault to lock.
    bool CanLock() const { return !m_data.empty() && !m_locked; }
    bool Locked() const { return m_locked; }

    // Locks under `keyText`, the key in force: remembers a check of it, then wipes it and every other
    // secret the property store holds for the open vault (WipeVaultSecrets). `rewritten` (not empty)
    // replaces the kept data: the entries written under that key when they changed since the open.
    // False, with nothing locked, when the check cannot be made.
    bool Lock(const wxString& keyText, SecureString rewritten = SecureString(),
              PropertyStore& properties = Properties());

    // Whether `keyText` (derived from a typed password) is the key of the locked vault.
    bool KeyMatches(const wxString& keyText) const;

    std::string_view Data() const { return {m_data.data(), m_data.size()}; }
    const wxString& Email() const { return m_email; }
    std::int32_t Iterations() const { return m_iterations; }
    bool Editing() const { return m_editing; }

    // The vault was parsed again from Data() under `keyText` and is shown: puts the key back in place,
    // and for a vault from the service the login hash derived with it (see VaultPasswordHash).
    void Unlocked(const wxString& keyText, const wxString& passwordHash = wxString(),
                  PropertyStore& properties = Properties());

    // Nothing is kept any more (another vault is opened, or the person logs in as someone else).
    void Forget();

  private:
    SecureString m_data;
    wxString m_email;
    std::int32_t m_iterations = 0;
    bool m_editing = false;
    bool m_stale = false;
    bool m_locked = false;
    KeyCheck m_check;
};

// Wipes the secrets the property store holds for the open vault: its key text, the key texts and
// login hash an open or log-in left behind, and the protected notes shown last.
void WipeVaultSecrets(PropertyStore& properties = Properties());
