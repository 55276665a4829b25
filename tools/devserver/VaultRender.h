#pragma once

#include <string>

#include "Store.h"

// The account's vault in the form the log-in reply carries: the account blob ("KVB64" and base64;
// own entries, then the private key and every shared folder the account belongs to with the folder's
// entries) or the XML document (root "response"; the account's own web sites and secure notes only,
// since that form has no applications and no shared folders). Built from the stored cipher texts:
// the service never holds a key that opens them.
std::string RenderVault(Store& store, const AccountRecord& account);

std::string RenderBlob(Store& store, const AccountRecord& account);
std::string RenderXmlDocument(Store& store, const AccountRecord& account);

// Field types whose values are cipher texts.
bool IsEncryptedFieldType(const std::string& type);
