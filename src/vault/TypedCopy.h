#pragma once

#include "ground/PropertyStore.h"
#include "platform/SecureBytes.h"
#include "vault/LocalDataHost.h"

#include <cstddef>
#include <string_view>

#include <wx/string.h>

// Typed second-factor copies: the plain outer text of a local data file is "type=<type>\ndata=" and
// the inner cipher text. Offline types are opened with a key obtained from the dialog; online types
// send the entered code to the service, whose reply carries the key ("otpsecretkey"). The caller names
// the property store to use (the program's is Properties()): while a verify request is outstanding
// the inner text waits in its AppProperty::WaitingCopyData; AppProperty::CopyType names the copy's type.

// True when `data` begins with one of the four typed prefixes.
bool IsTypedCopy(std::string_view data);

// Runs the steps of the copy's type: asks for the code through `host`, then hands over, shows the
// failure message, or sends the verify request. `email` is the normalised address. Data without a
// typed prefix is handed over unchanged (HandOver).
void OpenTypedCopy(LocalDataHost& host, const wxString& email, const SecureString& data,
                   PropertyStore& properties);

// The verify request for an online copy: `mirelo` selects "brimelverifymirelootp" with "mirelootp",
// otherwise "brimelverifyyubikeyotp" with "yubikeyotp"; both carry "email".
VerifyRequest MakeVerifyRequest(bool mirelo, const wxString& email, const wxString& code);

// What the open window read from a verify reply ("brimelverifymirelootpack",
// "brimelverifyyubikeyotpack" or "brimelverifygoogleauthotpack").
struct VerifyReply
{
    wxString command;     // the reply command
    long transportRc = 0; // the long "rc": 0 when a service document arrived
    wxString resultCode;  // the document's root "rc" (GetXMLRC)
    std::size_t rowCount = 0;
    wxString firstRowName;   // "_name" of the first row
    wxString otpSecretKey;   // "otpsecretkey" of the first row
    wxString transportCause; // a transport failure the person can mend on this machine, in words
};

// The open window's handling of a verify reply: closes the progress window; a transport failure
// shows "Internet Connectivity Failure", a refusal or a reply without a row "Decryption Failed";
// otherwise the waiting inner text is decrypted with the reply's key, WaitingCopyData in `properties`
// cleared and the result handed over.
void HandleVerifyReply(LocalDataHost& host, const VerifyReply& reply, PropertyStore& properties);
