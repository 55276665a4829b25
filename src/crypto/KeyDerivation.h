#pragma once

#include <cstdint>

#include <wx/string.h>

// The vault key and the login hash, derived on this computer from the e-mail address and the master
// password. The vault key travels as its key text: 64 lower-case hexadecimal digits in a wxString
// (the form the property store keeps under "keyhex"). Both derivations use the iteration count in force.

// The process-wide iteration count: 500 at start, not saved between runs. 1 selects the single
// SHA-256 round of the service's older scheme, any other count PBKDF2-HMAC-SHA256 with that many
// rounds. Read and written on the main thread; writers start a new derivation themselves.
std::int32_t IterationCount();
void SetIterationCount(std::int32_t count);

// The key text for `email` (callers pass the normalised address) and `password`. Count 1:
// SHA-256(UTF-8(normalised address) || UTF-8(password)). Otherwise PBKDF2-HMAC-SHA256 with the
// password as secret and the address exactly as passed as salt. Always 64 lower-case hexadecimal
// digits. A count below 1 is reported as an error and derived with a single PBKDF2 round (never a
// crash or an endless loop); the callers that set the count refuse such counts before that.
wxString DeriveKeyHex(const wxString& email, const wxString& password);

// The login hash sent as "passwordhash". Count 1: SHA-256(UTF-8(key text of the single-round scheme
// computed afresh || password)), `keyText` unused. Otherwise one PBKDF2-HMAC-SHA256 round with the
// 32 key bytes decoded from `keyText` as secret and UTF-8(password) as salt, `email` unused. Always
// 64 lower-case hexadecimal digits.
wxString DeriveLoginHash(const wxString& email, const wxString& keyText, const wxString& password);

// The normalised address: lower case character by character, every blank (U+0020) removed.
wxString NormaliseEmail(const wxString& email);
