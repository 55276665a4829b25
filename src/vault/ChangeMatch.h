#pragma once

#include "vault/Vault.h"

#include <wx/string.h>

// Finding out from the vault as the service holds it (read again after a change whose reply was
// lost) whether the change was made. Pure data in, data out.

// Whether `stored` holds what a save of `record` sends: name, group, notes, and the address, user name
// and password of a site (the application name of an application), in the record's target folder.
bool HoldsSavedValues(const Account& stored, const Account& record);

// The id of the entry in `fresh` that a save of the new `record` created: one with the record's values
// whose id is not among the entries of `known` (the list before the save). Empty when there is none.
wxString FindCreatedEntry(const Vault& fresh, const Vault& known, const Account& record);

// Whether `fresh` holds `record`'s own entry (the same id) with the record's values.
bool HoldsSavedEntry(const Vault& fresh, const Account& record);

// Whether no entry of the comma-separated delete ids ("aid", or "app" and an application id) is left
// in `fresh`.
bool DeletedEntriesGone(const Vault& fresh, const wxString& ids);
