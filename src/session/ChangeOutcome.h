#pragma once

#include "messaging/Event.h"

#include <wx/string.h>

// The requests that change the vault on the service ("update", "uploadaccounts", "delete").

// Sets the request controls of a change posted under `command`: its send and receive time-outs.
void SetChangeControls(wxEVENT& request, const wxString& command);

// The send and receive time-out of changes, in seconds (30; the tests make it short).
void SetChangeTimeoutSeconds(long seconds);
