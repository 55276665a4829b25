#pragma once

#include "platform/SecureBytes.h"

#include <cstddef>
#include <string>
#include <vector>

#include <wx/string.h>

// Protects small blobs (the settings file, data files, second-factor copies) for the current user on
// this machine. A blob is AES-256-GCM cipher text under a key derived from a random per-user secret
// kept in $XDG_DATA_HOME/brimel (file 0600, folder 0700), the user id and the machine id. A blob made
// for another user or on another machine fails to unprotect; that failure is quiet, callers decide.
class DataProtection
{
  public:
    // What a protection key is bound to.
    struct Scope
    {
        wxString secretFolder; // where the per-user secret lives
        unsigned long userId = 0;
        std::string machineId; // contents of /etc/machine-id
    };

    // The current user on this machine.
    static Scope CurrentScope();

    explicit DataProtection(Scope scope = CurrentScope());

    // Encrypts `length` bytes into `blob`. Creates the per-user secret when there is none yet. False
    // when the secret cannot be read or made.
    bool Protect(const unsigned char* data, std::size_t length, std::vector<unsigned char>& blob) const;

    // Decrypts a blob made by Protect for the same scope. False, without any report, for a blob of
    // another user or machine, a damaged blob, or when there is no secret.
    bool Unprotect(const unsigned char* blob, std::size_t length, SecureBytes& plain) const;

    // The secret's file inside the secret folder.
    wxString SecretPath() const;

  private:
    bool ReadSecret(SecureBytes& secret) const;
    bool CreateSecret() const;
    bool DeriveKey(const SecureBytes& secret, SecureBytes& key) const;

    Scope m_scope;
};
