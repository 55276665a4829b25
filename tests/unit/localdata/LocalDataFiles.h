#pragma once

#include "platform/DataProtection.h"

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

// Local data files for the tests, made through the real key derivation, encryption, data protection
// and SQLite.
namespace LocalFiles
{
extern const wxString Email; // normalised
extern const wxString Password;
extern const wxString WrongPassword;
extern const std::string Declaration; // the 38-byte XML declaration

// The vault key for the password at `count` (the process-wide count is restored afterwards).
std::string KeyAt(std::int32_t count, const wxString& password = Password);

// Encrypt (ECB text) of `plain` under `key`.
std::string Cipher(const std::string& key, const std::string& plain);

// A small XML vault document without its declaration.
std::string XmlBody();

// An account blob: "KVAV" and an "ENCU" chunk with `address` encrypted under `key`.
std::string Blob(const std::string& key, const wxString& address);
// "KVB64" and the blob's base64.
std::string BlobText(const std::string& blob);

// Base64 of the bytes protected for `scope`.
std::string ProtectedText(const std::string& plain, const DataProtection::Scope& scope);
// A scope of another user on another machine.
DataProtection::Scope OtherUser();

// Writes a file with the bytes into the tests' data folder and returns its path.
wxString WriteFile(const wxString& name, const std::string& bytes);

struct CacheRow
{
    std::string data;
    std::string usernameHash;
    std::string type;
};
// Writes an extension cache database with the rows and returns its path.
wxString WriteCache(const wxString& name, const std::vector<CacheRow>& rows);
} // namespace LocalFiles
