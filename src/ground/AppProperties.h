#pragma once

#include "ground/PropertyStore.h"

// The properties the program keeps in its property store, each named once here. Code reads and writes
// them through these accessors, never through the key texts. Every accessor works on the process's
// store unless another store is given (the tests build their own).

// A text property.
class TextProperty
{
  public:
    constexpr explicit TextProperty(const char* key) : m_key(key) {}

    // The key text in the store.
    const char* Key() const { return m_key; }

    // The value; a missing one is reported as an error and read as empty.
    wxString Get(const PropertyStore& store = Properties()) const;

    // The value, or `fallback` when there is none (not reported).
    wxString GetOr(const wxString& fallback, const PropertyStore& store = Properties()) const;

    void Set(const wxString& value, PropertyStore& store = Properties()) const;

    // Overwrites the value with zeroes and removes it: Exists is false afterwards.
    void Wipe(PropertyStore& store = Properties()) const;

    // Whether a value was ever set (an empty one counts).
    bool Exists(const PropertyStore& store = Properties()) const;

  private:
    const char* m_key;
};

// A number property; a missing one reads as 0.
class NumberProperty
{
  public:
    constexpr explicit NumberProperty(const char* key) : m_key(key) {}

    const char* Key() const { return m_key; }
    long Get(const PropertyStore& store = Properties()) const;
    void Set(long value, PropertyStore& store = Properties()) const;

  private:
    const char* m_key;
};

namespace AppProperty
{
// The program's name and version, sent with every request and report.
inline constexpr TextProperty AppName{"KorvatinAppName"};
inline constexpr TextProperty AppVersion{"KorvatinVersion"};
// The service's base URL, ending in "/".
inline constexpr TextProperty BaseUrl{"URLPrefix2"};
// The session id the service gave, and the user name it knows the person by.
inline constexpr TextProperty SessionId{"server_sessionid"};
inline constexpr TextProperty ServerUserName{"server_username"};

// The open vault's address and key text.
inline constexpr TextProperty Email{"email"};
inline constexpr TextProperty VaultKey{"keyhex"};
// The open vault's login hash, kept while it came from the service: with it the program reads the vault
// again to learn what a change whose reply was lost did, without asking for the password.
inline constexpr TextProperty VaultPasswordHash{"passwordhash"};
// An open in progress: the address and key text that become Email and VaultKey when it succeeds.
inline constexpr TextProperty PendingEmail{"emailtemp"};
inline constexpr TextProperty PendingVaultKey{"keyhextemp"};
// What the status bar says about the open after the address: where its data came from, or what it
// could not do (an open of an offline copy, an offline copy that could not be kept).
inline constexpr TextProperty PendingNotice{"noticetemp"};
// Where the open's data comes from: "korvatin" (the service) or "file".
inline constexpr TextProperty DataLocation{"loc"};
// A log-in in progress: the address, key text and password hash until the service answers.
inline constexpr TextProperty LoginEmail{"emailtempkorvatin"};
inline constexpr TextProperty LoginVaultKey{"keyhextempkorvatin"};
inline constexpr TextProperty LoginPasswordHash{"passwordhashtemp"};

// The local copy of the service's data: its second-factor type, its text, and the inner text of an
// online copy while the service's key is awaited.
inline constexpr TextProperty CopyType{"encrypteddatatype"};
inline constexpr TextProperty CopyData{"encrypteddata"};
inline constexpr TextProperty WaitingCopyData{"encryptedonlinedata"};

// The installation's tracking identifier and how often the program ran with it.
inline constexpr TextProperty TrackingCookie{"trackingcookie"};
inline constexpr NumberProperty TrackingRuns{"trackingruns"};

// The notes shown in the main window's notes pane.
inline constexpr TextProperty ProtectedNotes{"passwordprotectednotes"};
// The domain of a Windows log-on, never set on this system.
inline constexpr TextProperty WindowsLogonDomain{"DOMAIN_FROM_WINLOGIN"};
} // namespace AppProperty

// The vault key text for parsing: PendingVaultKey when it exists (an open in progress), else VaultKey
// (a missing one is reported and read as empty).
wxString VaultKeyText(const PropertyStore& store = Properties());
