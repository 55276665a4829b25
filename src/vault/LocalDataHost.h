#pragma once

#include "platform/SecureBytes.h"

#include <utility>
#include <vector>

#include <wx/string.h>

// A second-factor check that the service answers: the open window fills a parameter set with the
// parameters, names itself (receiver id 19) as the receiver of `replyCommand` and posts it to the
// request pool under `command`.
struct VerifyRequest
{
    wxString command;      // "brimelverifymirelootp" or "brimelverifyyubikeyotp"
    wxString replyCommand; // "brimelverifymirelootpack" or "brimelverifyyubikeyotpack"
    std::vector<std::pair<wxString, wxString>> parameters; // string parameters, in this order
};

// The open window as the local data reader sees it. The reader (OpenLocalData and the typed-copy
// steps) never touches a window: it calls these operations, all on the main thread. Frameopen
// implements them with its controls and dialogs, brimel-cli with the terminal, the tests with a
// script, so every one of them runs the same reading code.
//
// Exactly one outcome ends a reading: a hand-over, a message, a verify request, a new open, or
// nothing (a cancelled Mirelo dialog).
class LocalDataHost
{
  public:
    virtual ~LocalDataHost() = default;

    // The window's Open once more, synchronously: derive the vault key anew with the current
    // iteration count (the reader has just changed it) from the same address and password and call
    // OpenLocalData again with the same file. Called from inside OpenLocalData; the outer reading
    // stops as soon as this returns.
    virtual void OpenAgain() = 0;

    // The final report: the plain vault data ("<?xml", "<response" or "KVB64" at its start) for the
    // main window, which parses it with ParseXml. Frameopen passes it on with NotifyCaller, action
    // "parsexml"; the buffer is the receiver's from now on (it wipes itself when freed). The properties
    // "keyhextemp" and "emailtemp" were set by the window before the reading, and "encrypteddatatype"
    // by the reader for a typed copy.
    virtual void HandOverData(SecureString data) = 0;

    // Shows the progress window over the open window (before a verify request goes out).
    virtual void OpenProgressWindow() = 0;

    // Closes the progress window if one is shown (before a failure message).
    virtual void CloseProgressWindow() = 0;

    // The YubiKey dialog (type "yubikey", empty user name). False when cancelled; otherwise `code`
    // holds the text as entered (the reader checks its length).
    virtual bool AskYubikeyCode(wxString& code) = 0;

    // The Mirelo dialog (empty user name); `offline` selects the offline wording, which asks for the
    // application's offline password. False when cancelled; otherwise `code` holds the text entered.
    virtual bool AskMireloCode(bool offline, wxString& code) = 0;

    // Posts the request to the request pool with the open window (id 19) as the receiver of the reply;
    // the reply handler passes the reply to HandleVerifyReply.
    virtual void SendVerifyRequest(const VerifyRequest& request) = 0;

    // A modal message box without a parent: `style` takes wxOK and wxICON_ERROR. Frameopen and the CLI
    // pass it to Prompts().MessageBox.
    virtual void ShowMessage(const wxString& message, const wxString& caption, long style) = 0;
};
