/*
 * Opens a local data copy whose outer text names a second factor. OpenTypedCopy picks the steps by
 * prefix. The offline steps get the key from the dialog and decrypt at once; the online steps park
 * the inner text in WaitingCopyData and send the code away. HandleVerifyReply later takes the
 * parked text back and decrypts it with the key in the reply. The two halves share nothing but the
 * property store, so both must be given the same one.
 */
#include "vault/TypedCopy.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "ground/AppProperties.h"
#include "ground/Diagnostics.h"
#include "vault/LocalData.h"
#include "vault/YubikeyOffline.h"

#include <wx/intl.h>

namespace
{
// None of the four prefixes begins another, so the order in which they are tested does not matter.
// What follows the prefix is the inner text.
constexpr std::string_view MireloOffline = "type=mirelooffline\ndata=";
constexpr std::string_view YubikeyOffline = "type=yubikeyoffline\ndata=";
constexpr std::string_view MireloOnline = "type=mireloonline\ndata=";
constexpr std::string_view YubikeyOnline = "type=yubikeyonline\ndata=";

constexpr std::size_t MireloOfflinePasswordLength = 64;
constexpr std::size_t YubikeyCodeLength = 44;

// substr stops at the end of a short text, which then compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Decrypts the inner text with `key`, puts the XML declaration in front and hands it over.
void OpenWithKey(LocalDataHost& host, const wxString& key, const wxString& type, std::string_view inner,
                 PropertyStore& properties)
{
    // Set before the hand-over, so that the receiver of the data already finds the type.
    AppProperty::CopyType.Set(type, properties);
    const SecureBytes plain = DecryptWrapped(Utf8Secret(key), inner, true);
    HandOver(host, SecureString(plain.begin(), plain.end()));
}

// The entered password is itself the key. A cancelled dialog ends quietly; 63 characters show the
// general failure, 65 the hint about the wrong button, and 64 go on to decryption.
void OpenMireloOffline(LocalDataHost& host, std::string_view inner, PropertyStore& properties)
{
    wxString password;
    if (!host.AskMireloCode(true, password))
        return;
    if (password.length() < MireloOfflinePasswordLength)
    {
        ShowDecryptionFailed(host);
        return;
    }
    if (password.length() > MireloOfflinePasswordLength)
    {
        host.ShowMessage(
            _("The Mirelo Offline Password you provided is invalid.\n\nWhen using Mirelo, ensure "
              "that you press the 'Copy Offline Password' button and not the 'Generate One Time "
              "Password' button."),
            _("Invalid Mirelo Offline Password"), wxOK | wxICON_ERROR);
        return;
    }
    OpenWithKey(host, password, "mirelooffline", inner, properties);
}

// Unlike the Mirelo steps, a cancelled dialog also ends with the failure message. The code is not
// the key: YubikeyOfflineKey makes the key from it.
void OpenYubikeyOffline(LocalDataHost& host, std::string_view inner, PropertyStore& properties)
{
    wxString code;
    if (!host.AskYubikeyCode(code) || code.length() != YubikeyCodeLength)
    {
        ShowDecryptionFailed(host);
        return;
    }
    OpenWithKey(host, YubikeyOfflineKey(code), "yubikeyoffline", inner, properties);
}

// The inner text waits for the service's key; the reply goes to HandleVerifyReply.
void SendVerify(LocalDataHost& host, const wxString& type, std::string_view inner, VerifyRequest request,
                PropertyStore& properties)
{
    host.OpenProgressWindow();
    // Parked before the request goes out, because the reply handler has no other source for it; a
    // host that answered within SendVerifyRequest would otherwise find nothing. Bytes that are not
    // valid UTF-8 give an empty string here, and the reply then ends in the failure message.
    AppProperty::WaitingCopyData.Set(wxString::FromUTF8(inner.data(), inner.size()), properties);
    AppProperty::CopyType.Set(type, properties);
    host.SendVerifyRequest(request);
}

// A code of whatever length is sent as long as it is not empty; whether it is right is for the
// service to say.
void OpenMireloOnline(LocalDataHost& host, const wxString& email, std::string_view inner,
                      PropertyStore& properties)
{
    wxString code;
    if (!host.AskMireloCode(false, code))
        return;
    if (code.empty())
    {
        ShowDecryptionFailed(host);
        return;
    }
    SendVerify(host, "mireloonline", inner, MakeVerifyRequest(true, email, code), properties);
}

void OpenYubikeyOnline(LocalDataHost& host, const wxString& email, std::string_view inner,
                       PropertyStore& properties)
{
    wxString code;
    // The length is checked first, so a code of the wrong size costs no request and leaves the
    // property store as it was.
    if (!host.AskYubikeyCode(code) || code.length() != YubikeyCodeLength)
    {
        ShowDecryptionFailed(host);
        return;
    }
    SendVerify(host, "yubikeyonline", inner, MakeVerifyRequest(false, email, code), properties);
}
} // namespace

bool IsTypedCopy(std::string_view data)
{
    return StartsWith(data, MireloOffline) || StartsWith(data, YubikeyOffline) ||
           StartsWith(data, MireloOnline) || StartsWith(data, YubikeyOnline);
}

void OpenTypedCopy(LocalDataHost& host, const wxString& email, const SecureString& data,
                   PropertyStore& properties)
{
    // The inner texts are views into data, so data must stay unchanged until the steps return. The
    // online steps copy what they need for later.
    const std::string_view view(data);
    if (StartsWith(view, MireloOffline))
        OpenMireloOffline(host, view.substr(MireloOffline.size()), properties);
    else if (StartsWith(view, YubikeyOffline))
        OpenYubikeyOffline(host, view.substr(YubikeyOffline.size()), properties);
    else if (StartsWith(view, MireloOnline))
        OpenMireloOnline(host, email, view.substr(MireloOnline.size()), properties);
    else if (StartsWith(view, YubikeyOnline))
        OpenYubikeyOnline(host, email, view.substr(YubikeyOnline.size()), properties);
    else
        HandOver(host, data);
}

// Takes the code as it is: the callers above have already turned away an empty or wrongly sized
// one.
VerifyRequest MakeVerifyRequest(bool mirelo, const wxString& email, const wxString& code)
{
    VerifyRequest request;
    request.command = mirelo ? "brimelverifymirelootp" : "brimelverifyyubikeyotp";
    request.replyCommand = request.command + "ack";
    request.parameters = {{"email", email}, {mirelo ? "mirelootp" : "yubikeyotp", code}};
    return request;
}

// The checks go from the outside in: transport, the service's result code, the number of rows, the
// row's name, and last whether a copy is waiting. Each failure that shows a message returns, so
// one reply does not show two.
void HandleVerifyReply(LocalDataHost& host, const VerifyReply& reply, PropertyStore& properties)
{
    host.CloseProgressWindow();
    // The waiting text is used by this reply or by none.
    const wxString waiting = AppProperty::WaitingCopyData.GetOr(wxString(), properties);
    // Cleared before the first return, so a failed or refused reply uses up the waiting copy too,
    // and the person has to open the file again to retry.
    AppProperty::WaitingCopyData.Set(wxString(), properties);
    if (reply.transportRc != 0)
    {
        // The formats below use %d, which needs an int, not a long.
        const int rc = static_cast<int>(reply.transportRc);
        host.ShowMessage(
            !reply.transportCause.empty()
                ? wxString::Format(_("%s\nError: frameopen(%d)"), reply.transportCause, rc)
                : wxString::Format(_("We could not connect to the Internet.\nPlease check your Internet "
                                     "settings and try again.\nError: frameopen(%d)"),
                                   rc),
            _("Internet Connectivity Failure"), wxOK | wxICON_ERROR);
        return;
    }
    if (reply.resultCode != "OK")
    {
        ShowDecryptionFailed(host);
        return;
    }
    Error(reply.rowCount == 1, reply.command + " error invalid ok xml");
    if (reply.rowCount == 0)
    {
        ShowDecryptionFailed(host);
        return;
    }
    Error(reply.firstRowName == "data", reply.command + " error invalid ok row xml");
    // A reply with no copy waiting for it has nothing to open.
    if (waiting.empty())
    {
        ShowDecryptionFailed(host);
        return;
    }
    // The parked text goes back to the UTF-8 bytes it came from. CopyType still holds what
    // SendVerify set, so it needs no setting here.
    const SecureBytes plain = DecryptWrapped(Utf8Secret(reply.otpSecretKey), waiting.utf8_string(), true);
    HandOver(host, SecureString(plain.begin(), plain.end()));
}
