#pragma once

#include "platform/DesktopKeyring.h"
#include "platform/SecureBytes.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include <wx/string.h>

// Protects small blobs (the settings file, data files, second-factor copies) for the current user on
// this machine. A blob is AES-256-GCM cipher text under a key derived from a random per-user secret,
// the user id and the machine id. The secret lives in the desktop keyring when one answers on the
// session bus, else in $XDG_DATA_HOME/brimel (file 0600, folder 0700). A blob made for another user or
// on another machine fails to unprotect; that failure is quiet, callers decide.
class DataProtection
{
  public:
    // What a protection key is bound to.
    struct Scope
    {
        wxString secretFolder; // where the per-user secret lives
        unsigned long userId = 0;
        std::string machineId; // contents of /etc/machine-id
        std::chrono::milliseconds keyringDeadline = DesktopKeyring::DefaultDeadline;
    };

    // Where the per-user secret comes from, decided once per process for each secret folder.
    enum class KeyState
    {
        Keyring, // the desktop keyring holds it (an existing key file was moved into it)
        KeyFile, // no keyring answers, or moving the key file into it failed: the key file
        Refused, // a keyring answers but refuses (locked, an error, no answer in time): no secret
    };

    // The current user on this machine.
    static Scope CurrentScope();

    explicit DataProtection(Scope scope = CurrentScope());

    // Encrypts `length` bytes into `blob`. Creates the per-user secret when there is none yet. False
    // when the secret cannot be read or made, and whenever the keyring refuses.
    bool Protect(const unsigned char* data, std::size_t length, std::vector<unsigned char>& blob) const;

    // Decrypts a blob made by Protect for the same scope. False, without any report, for a blob of
    // another user or machine, a damaged blob, or when there is no secret.
    bool Unprotect(const unsigned char* blob, std::size_t length, SecureBytes& plain) const;

    // The secret's file inside the secret folder.
    wxString SecretPath() const;

    // Where the secret comes from. Asks the keyring the first time (and may then create the secret in
    // it, as the first Protect would); never creates a key file.
    KeyState State() const;

    // Forgets what the process learnt from the keyring, as a new process would start (tests).
    static void ForgetKeyringAnswers();

  private:
    struct Decision;

    KeyState Decide(bool create, SecureBytes& secret) const;
    void Settle(bool create, Decision& decision) const;
    bool MoveIntoKeyring(const DesktopKeyring& keyring, const SecureBytes& secret) const;
    void WipeSecretFile() const;
    bool ReadSecret(SecureBytes& secret) const;
    bool CreateSecret() const;
    bool DeriveKey(const SecureBytes& secret, SecureBytes& key) const;

    Scope m_scope;
};
