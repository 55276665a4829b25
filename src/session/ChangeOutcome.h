#pragma once

#include "messaging/Event.h"
#include "messaging/XmlReply.h"
#include "vault/Vault.h"

#include <wx/string.h>

// The requests that change the vault on the service ("update", "uploadaccounts", "delete"): how often
// they may be sent, what their replies mean, and how the program finds out what a change whose reply
// never came did (it reads the vault again with the kept login hash and looks).

// Whether sending the request twice does no more than sending it once: an "update" of an existing
// entry is; one that creates an entry ("aid" or "appaid" "0"), "uploadaccounts" and "delete" are not.
bool IsIdempotentChange(const wxString& command, const wxEVENT& request);

// Sets the request controls of a change posted under `command`: a change that is not idempotent is
// sent once ("_retries" 0); the send and receive time-outs.
void SetChangeControls(wxEVENT& request, const wxString& command);

// The send and receive time-out of changes, in seconds (30; the tests make it short).
void SetChangeTimeoutSeconds(long seconds);

enum class ChangeVerdict
{
    Confirmed, // m_row is the confirmation's row
    Refused,   // m_code is the service's refusal
    Unknown,   // the request may have been acted on; m_detail says what went wrong
};

struct ChangeReply
{
    ChangeVerdict m_verdict = ChangeVerdict::Unknown;
    wxString m_code;
    wxString m_detail;
    XmlReply::Attributes m_row; // without "_name"
};

// Reads the reply of a change ("updateack", "uploadaccountsack", "deleteack"; `rowName` the row it
// carries), taking over its parsed document. A reply that failed on the way, could not be read, or
// confirms without a row leaves the outcome unknown.
ChangeReply ReadChangeReply(wxEVENT& reply, const wxString& ackName, const wxString& rowName);

// The refusal `code` of the service in words, with what to do next where there is something to do.
wxString RefusalText(const wxString& code);

// ---- finding out after an unknown outcome

// Fills the "brimelgetdata" that reads the open vault again with the kept address and login hash;
// false when none are kept (the vault did not come from the service).
bool FillVaultCheckRequest(wxEVENT& request);

enum class CheckVerdict
{
    Done,       // the service holds the change
    NotDone,    // the service does not: the change may be made again
    CannotTell, // the vault could not be read again
};

// What the vault read again (the reply to FillVaultCheckRequest's request) says of a save of
// `record` sent to the service: when `created`, a new entry with its values that `known` (the list
// before the save) does not have, whose id is then `aid`; otherwise its own entry with its values.
CheckVerdict CheckSave(wxEVENT& reply, const Vault& known, const Account& record, bool created,
                       wxString& aid);

// What the vault read again says of a delete of the comma-separated `ids`.
CheckVerdict CheckDelete(wxEVENT& reply, const wxString& ids);

// The messages after an unknown outcome that the vault read again did not settle as done; `detail`
// names what went wrong with the change's reply.
wxString UnconfirmedSaveText(CheckVerdict verdict, const wxString& detail);
wxString UnconfirmedDeleteText(CheckVerdict verdict, const wxString& detail);
