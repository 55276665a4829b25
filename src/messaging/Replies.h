#pragma once

#include "messaging/Event.h"

// Helpers for the workers' answers to a requesting window.

// True when `request` names its caller, the caller's event id and the command under `callbackKey`
// ("_callbackdone" for the final reply, "_callbackprogress" for progress replies).
bool CanReply(const wxEVENT& request, const wxString& callbackKey);

// A new reply for `request`: its id is the request's "_eventid" and it carries the caller's token.
wxEVENT NewReply(const wxEVENT& request);

// Sends `reply` to the request's caller under the command stored at `callbackKey`; nothing when the
// request does not name them all (a parsed reply in `reply` is then freed).
void SendReply(const wxEVENT& request, wxEVENT& reply, const wxString& callbackKey);

// The long `key` of `request`, or `fallback` when it is absent (without a report: optional keys).
long LongOr(const wxEVENT& request, const wxString& key, long fallback);
