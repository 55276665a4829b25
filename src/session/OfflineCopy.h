#pragma once

#include "platform/SecureBytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

// The offline copies: after each online log-in the vault as the service sent it, still encrypted
// under the vault key and with its "iterations=" prefix, so that the local data reader opens it like
// any exported file when the service cannot be reached. Each account's copies live in one private
// folder as "<SHA-256 of the address>.kvs" (the newest) and "<hash>.1.kvs" ... "<hash>.4.kvs" (older).
namespace OfflineCopy
{
inline constexpr std::size_t KeptCopies = 5;

// $XDG_DATA_HOME/brimel/offline.
wxString Folder();

// The path of the copy `age` steps older than the newest (0: the newest) of the normalised `email`.
wxString PathFor(const wxString& folder, const wxString& email, std::size_t age);

struct Kept
{
    wxString m_path;
    wxDateTime m_written;
};

// The copies of `email` kept in `folder`, newest first.
std::vector<Kept> Copies(const wxString& folder, const wxString& email);

// The date of a copy as the windows and brimel-cli show it: "2026-12-16 01:40" in local time.
wxString DateText(const wxDateTime& written);

// What a new copy holds and how it is checked after the write.
struct NewCopy
{
    wxString m_email;              // normalised
    std::int32_t m_iterations = 1; // the count the key was derived with
    std::string m_cipherText;      // Encrypt(vault key, what the service sent), as the log-in made it
    wxString m_keyText;            // the vault key, to read the written copy back
    // The service's data the copy must decrypt to; empty for a copy whose inner layer belongs to a
    // second factor, which is checked only as far as the vault key reaches.
    SecureString m_plain;
};

// Writes `copy` as the newest of its account, after reading it back from disk and decrypting it: a
// copy that does not hold what was meant is removed and the earlier copies stay as they were. The
// copies beyond KeptCopies are removed, the oldest first. Processes keeping copies at once take
// turns through a lock file in the folder. Empty on success, else what went wrong (with the
// system's cause when the disk refused).
wxString Keep(const wxString& folder, const NewCopy& copy);
} // namespace OfflineCopy
