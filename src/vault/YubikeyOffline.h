#pragma once

#include <cstddef>

#include <wx/string.h>

// The key of a YubiKey offline copy. The service computes the same key as the log-in reply's
// "yubikeypasswordhash", so both sides must use the same 15-character constant: it is the
// configuration value below (see ConfigValue: environment variable KORVATIN_YUBIKEYOFFLINE, then
// the user and system brimel.ini), with the default that both sides share.

inline constexpr const char* YubikeyOfflineSetting = "YubikeyOffline";
inline constexpr const char* YubikeyOfflineDefault = "Offline YubiKey";
inline constexpr std::size_t YubikeyOfflineLength = 15;

// The first configured value of exactly 15 characters, else the default.
wxString YubikeyOfflineConstant();

// The inner key for a YubiKey code (its first 12 characters are the key's public identity): with
// c = the constant in lower case without blanks, A = SHA-256(c + identity), B = SHA-256(A + identity),
// the key is SHA-256(B); every digest as 64 lower-case hexadecimal digits over UTF-8 bytes.
wxString YubikeyOfflineKey(const wxString& code, const wxString& constant = YubikeyOfflineConstant());
