#pragma once

#include <string_view>

#include <wx/string.h>

#include "vault/Vault.h"

// Reading the vault data that an open produces: the service's log-in reply, a local data file or an
// encrypted export, after the outer layer has been decrypted. Two forms arrive: the account blob
// ("KVB64" and base64) and the XML document. Secret values are decrypted while parsing, with the vault
// key or a shared folder's key.
//
// Callers pass the vault key text (the program's is VaultKeyText() in ground/AppProperties.h), parse
// into a fresh Vault and keep it only when the parse returns true:
//
//     Vault parsed;
//     if (ParseXml(data, keyText, parsed))
//         shown = std::move(parsed);
//
// Main thread: failures are reported through ReportFailure, which the program shows in a window. Each
// value is decrypted once, during the parse; nothing decrypted is kept between parses.

// The single entry point for both forms. `data` is read up to its first zero byte. When it is longer
// than 42 bytes and begins with the 38-byte "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" directly
// followed by "KVB64", the declaration is skipped. Data that begins with "KVB64" is an account blob
// (ParseBlob); anything else is an XML document (ParseXmlDocument). False when the data could not be
// read; the vault may then hold part of the data and is to be discarded.
bool ParseXml(std::string_view data, const wxString& keyText, Vault& vault);

// The account blob: "KVB64" and the base64 of its chunks. True when the blob was read to its end, and
// for data without a leading "KVAV" chunk that does not contain "error" (nothing is added then).
// A chunk, item or value running past its chunk or the data ends the parse with the report
// "Parse error" and false.
bool ParseBlob(std::string_view text, const wxString& keyText, Vault& vault);

// The XML document (root "response", children "accounts" / "account" / "login" / "field" and
// "otherfield"). Unexpected elements and missing attributes are reported and parsing goes on. Data
// that is no document (no root element, a parser error, nesting too deep) is reported with Error
// ("ParseXml() failed to get root element" and the like) and as a parse failure (ReportFailure), and
// gives false; every other document gives true.
bool ParseXmlDocument(std::string_view data, const wxString& keyText, Vault& vault);
