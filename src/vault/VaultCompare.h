#pragma once

#include <wx/string.h>

#include "vault/Vault.h"

// Compares the vault on screen with the same vault read back from its encrypted export, entry by
// entry, as the blob format carries it. Empty when they agree; else the first difference in words for
// the person: the entry by its name and the attribute, never a value ("the entry "Mail" differs in
// its password").
//
// Compared: the entry count; every item an entry chunk carries, form fields of the first field group,
// and what the reader derives from them (the group inside a folder, user name and password taken from
// the fields, the folder's "sharefolderid" and "sharedfromaid"); each shared folder's id, names,
// flags and key; the version, the CBC mode and the security prompts.
wxString FirstExportDifference(const Vault& shown, const Vault& readBack);
