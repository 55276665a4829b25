#pragma once

#include <string>

#include <wx/string.h>

#include "platform/SecureBytes.h"
#include "vault/Vault.h"

// The encrypted export: the vault written back as an account blob, every secret value encrypted
// again (ECB or CBC text by the vault's mode, see SetCbcModeSource), the whole wrapped as "KVB64" and
// base64 and encrypted with the vault key. ParseXml reads the decrypted body back.

// The export body: a cipher text form under `keyText` (the property "keyhex"). The user's own entries
// come first, then for every shared folder its "SHAR" chunk and its entries under the folder key
// (a "PRIK" chunk precedes the folders). Entries whose "sharefolderid" names no folder are not written.
std::string SerialiseVault(const Vault& vault, const wxString& keyText);

// The body before that encryption: "KVB64" and the base64 of the chunks, every secret value encrypted
// under `keyText` as above. ParseXml reads it as it is.
SecureString WriteVaultBody(const Vault& vault, const wxString& keyText);

// The chunks of one entry under `keyText`: "ACCT" (29 items) and one "ACFL" / "ACOF" per field of the
// first field group, or for an application "AACT" (15 items, the layout the reader knows) and one
// "AACF" per field of the first field group.
SecureString WriteEntry(const Account& account, const wxString& keyText);
