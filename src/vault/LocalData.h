#pragma once

#include "ground/FileHelpers.h"
#include "ground/PropertyStore.h"
#include "platform/SecureBytes.h"
#include "vault/LocalDataHost.h"

#include <cstdint>
#include <string>

#include <wx/string.h>

// The local data reader: turns an encrypted data file (an export of this program, a copy kept by the
// browser extension, or the extension's SQLite cache) into the plain account data for the main window.
// It peels the outer layers, outermost first:
//   1. the cache database (the file begins with "SQLite"): the "data" of the row of table
//      "KorvatinData" whose "username_hash" is Sha256Hex(address) and whose "type" is "accts";
//   2. the protected form (path ending in ".sxml"): UnprotectText;
//   3. the "iterations=<count>;" prefix (none means the count 1), see HandleIterationsPrefix;
//   4. Encrypt(vault key, plain data) as ECB or CBC text; or, for the extension's blob copies, the
//      raw account blob (or its base64, "S1ZBV...") whose "ENCU" chunk is the address under the key;
//   5. the plain data: an XML document, "KVB64" and a base64 blob, or a typed second-factor copy.
// Main thread only. Nothing is kept between calls except the process-wide iteration count.

// Counts above this in an "iterations=" prefix are refused: a key derivation of more rounds would
// hold the program for minutes, and no account uses that many.
constexpr std::int32_t MaxFileIterations = 10'000'000;

// Reads the file at `path` with the vault key `keyText` (64 hexadecimal digits) of the normalised
// address `email`. The outcome reaches `host`: a hand-over, a second-factor dialog, a new open
// (after which this reading stops), or a message ("Failed to open file", "Decryption Failed"). A typed
// copy keeps its type and waiting text in `properties` (OpenTypedCopy).
void OpenLocalData(const wxString& keyText, const wxString& email, LocalDataHost& host, const wxString& path,
                   PropertyStore& properties);

// The prefix as files carry it: "iterations=<count>;".
std::string IterationsPrefixText(long count);

// The "iterations=" prefix. With a prefix whose count equals the current one, strips it and returns
// true. With a different count: sets the count and has the host open again, then returns false (the
// reading must stop). Without a prefix and with `fallback`, the count 1 is tried the same way. A
// prefix without ";" is left in place (true). Refused with "Decryption Failed" and false: a count
// below 1 or above MaxFileIterations, and a count already tried by a new open during the current
// OpenLocalData (so a file that keeps disagreeing cannot open again and again).
bool HandleIterationsPrefix(LocalDataHost& host, SecureString& data, bool fallback);

// The final check: data beginning "<?xml", "<response" or "KVB64" is handed to the host; anything
// else shows "Decryption Failed".
void HandOver(LocalDataHost& host, SecureString data);

// Closes the progress window and shows the "Decryption Failed" message.
void ShowDecryptionFailed(LocalDataHost& host);

// The "Failed to open file" text for a file that could not be read, naming the cause.
wxString FileReadMessage(FileRead read);

// The protected form: `data` is base64 text of a blob protected for the current user on this
// computer (DataProtection). The result is the unprotected bytes up to their first zero byte when
// they are UTF-8 text, else (and for a blob of another user or computer) empty.
SecureString UnprotectText(const SecureString& data);

// The outermost layer of a cache database: the matching row's "data" (up to its first zero byte).
// False, with `data` untouched, when the file cannot be read as a database or holds no such row.
bool ReadCacheDatabase(const wxString& path, const wxString& email, SecureString& data);
