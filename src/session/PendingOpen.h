#pragma once

#include "ground/PropertyStore.h"

#include <wx/string.h>

// What finishing an open means for the main window.
struct PendingOpenResult
{
    bool showEmail = false; // put `email` in the status bar's first field
    wxString email;
    bool dataLoaded = false; // enable the data commands
    bool editing = false;    // and the editing commands (data that came from the service)
    wxString notice;         // shown after the address, empty for none
};

// Moves the log-in results that the open window left waiting ("emailtemp", "keyhextemp") to "email"
// and "keyhex". An empty waiting value leaves the previous one in place (and the status bar alone);
// only a waiting key means that data was loaded, and editing is allowed when "loc" is "korvatin"; the
// log-in's password hash is then kept as VaultPasswordHash (and dropped for any other data).
// A waiting notice ("noticetemp") is taken with them.
PendingOpenResult TakePendingOpen(PropertyStore& properties);

// Forgets the waiting results of an attempt that failed or was abandoned, so that a later Cancel
// keeps the vault, key and address that were open before.
void DropPendingOpen(PropertyStore& properties);
