#include "session/Login.h"

#include "crypto/FieldCipher.h"
#include "crypto/KeyDerivation.h"
#include "ground/AppProperties.h"
#include "ground/Diagnostics.h"
#include "ground/FileHelpers.h"
#include "ground/TextLine.h"
#include "messaging/Receivers.h"
#include "messaging/XmlReply.h"
#include "net/Http.h"
#include "session/OfflineCopy.h"
#include "session/PendingOpen.h"
#include "session/SettingsRegistry.h"
#include "vault/ExtensionData.h"
#include "vault/LocalData.h"
#include "vault/SecretText.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/tokenzr.h>

#include <wx/app.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace
{
// A missing attribute and an empty one look the same to the callers.
wxString RowValue(const XmlReply::Attributes& row, const char* key)
{
    auto found = row.find(key);
    return found == row.end() ? wxString() : found->second;
}

// "SERVER_iterations" answers followed in the log-in under way. A log-in the person starts begins at
// none; the open that an answer runs again keeps counting, so two counts in turn cannot loop.
constexpr int MaxIterationAnswers = 3;
int iterationAnswers = 0;
// True only around host.OpenAgain(), which lets StartOnlineLogin tell a restart from a log-in that
// the person began.
bool reopening = false;

// Derivations finished after the application has begun to end deliver nothing.
std::mutex& DeliveryLock()
{
    static auto* lock = new std::mutex; // never destroyed: a derivation may outlive the statics
    return *lock;
}
// Read by the derivation threads and set by EndKeyDerivations, both under DeliveryLock.
bool deliveriesEnded = false;

// A decimal count as the C library reads it, or 0 when the text holds no number at all.
std::int32_t ParseCount(const wxString& text)
{
    std::string digits = text.utf8_string();
    char* end = nullptr;
    // Leading blanks and trailing text are tolerated: "5000 rounds" gives 5000, while "abc", "0"
    // and "-3" give 0.
    long value = std::strtol(digits.c_str(), &end, 10);
    if (end == digits.c_str() || value < 1 || value > INT32_MAX)
        return 0;
    return static_cast<std::int32_t>(value);
}
} // namespace

bool IsValidEmail(const wxString& email)
{
    if (email.empty())
        return false;
    long at = -1;
    long lastDot = -1;
    int atCount = 0;
    long position = 0;
    for (wxUniChar ch : email)
    {
        wxUint32 code = ch.GetValue();
        // These are the control characters, the blank and ! " # $ %. Characters beyond ASCII pass
        // here; CheckOpenInput refuses them itself.
        if (code <= 37 || code == 127)
            return false;
        switch (code)
        {
        case '(':
        case ')':
        case ',':
        case ':':
        case ';':
        case '<':
        case '>':
        case '[':
        case '\\':
        case ']':
        case '`':
        case '|':
            return false;
        case '@':
            ++atCount;
            at = position;
            break;
        case '.':
            lastDot = position;
            break;
        default:
            break;
        }
        ++position;
    }
    return atCount == 1 && at > 0 && lastDot >= at + 2 && lastDot != position - 1;
}

OpenInputErrors CheckOpenInput(const wxString& typedEmail, const wxString& password, bool fromFile,
                               const wxString& dataFile)
{
    // The fields are checked independently, so that one call can report several errors. An error
    // text left empty means that the field is fine.
    OpenInputErrors errors;
    wxString email = NormaliseEmail(typedEmail);
    bool ascii = true;
    for (wxUniChar ch : email)
        ascii = ascii && ch.GetValue() < 128;
    if (email.empty() || !ascii || !IsValidEmail(email))
        errors.email = _("The email entered is invalid");
    if (password.empty())
        errors.password = _("Please enter your Korvatin master password");
    if (fromFile && (dataFile.empty() || !RegularFileExists(dataFile)))
        errors.dataFile = _("Please specify a valid data file");
    return errors;
}

RememberedSettings ReadRememberedSettings(const SettingsStore& settings)
{
    RememberedSettings remembered;
    remembered.rememberEmail = Setting::RememberEmail.Get(settings);
    remembered.rememberPassword = Setting::RememberPassword.Get(settings);
    remembered.rememberLocation = Setting::RememberLocation.Get(settings);
    remembered.emailSelection = Setting::EmailSelection.Get(settings);
    for (const wxString& entry : Setting::EmailPasswords.GetAll(settings))
    {
        int separator = entry.Find(EmailPassSeparator);
        if (separator == wxNOT_FOUND)
            continue;
        wxString address = entry.Left(separator);
        wxString password = entry.Mid(separator + wxStrlen(EmailPassSeparator));
        remembered.emails.emplace_back(address, password);
        if (address == remembered.emailSelection)
            remembered.emailSelected = true;
    }
    remembered.dataLocation = Setting::DataLocation.Get(settings);
    remembered.dataFiles = Setting::DataFiles.GetAll(settings);
    remembered.hasDataFiles = !remembered.dataFiles.empty();
    remembered.dataFileSelection = Setting::DataFileSelection.Get(settings);
    return remembered;
}

void WriteRememberedSettings(SettingsStore& settings, const OpenWindowState& state)
{
    ClearSettings(Setting::OpenWindowKeys, settings);
    bool rememberPassword = state.rememberEmail && state.rememberPassword;
    Setting::RememberEmail.Set(state.rememberEmail, settings);
    Setting::RememberPassword.Set(rememberPassword, settings);
    Setting::RememberLocation.Set(state.rememberLocation, settings);
    if (state.rememberEmail)
    {
        for (const wxString& email : state.emails)
        {
            wxString password;
            auto found = state.passwords.find(email);
            if (found == state.passwords.end())
                Error(false, "RewriteDB could not find email");
            else if (rememberPassword)
                password = found->second;
            Setting::EmailPasswords.Add(email + EmailPassSeparator + password, settings);
            if (email == state.emailText)
                Setting::EmailSelection.Set(state.emailText, settings);
        }
    }
    if (state.rememberLocation)
    {
        if (state.online)
            Setting::DataLocation.Set("korvatin", settings);
        else if (state.local)
            Setting::DataLocation.Set("local", settings);
        for (const wxString& file : state.dataFiles)
        {
            Setting::DataFiles.Add(file, settings);
            if (file == state.dataFileText)
                Setting::DataFileSelection.Set(state.dataFileText, settings);
        }
    }
}

int FindItem(const std::vector<wxString>& items, const wxString& text, bool ignoreCase)
{
    // The first match wins. The false passed to IsSameAs switches its case-sensitive comparison
    // off.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (ignoreCase ? items[i].IsSameAs(text, false) : items[i] == text)
            return static_cast<int>(i);
    return -1;
}

void FillLoginRequest(wxEVENT& request, const wxString& email, const wxString& passwordHash,
                      const wxString& uuid, long iterations)
{
    request.SetString("email", email);
    request.SetString("passwordhash", passwordHash);
    request.SetString("uuid", uuid);
    request.SetString("mobile", "1");
    // The caller passes the count noted when the derivation was started. A reply asking for
    // another count leads to a new derivation, not to a mere resend.
    request.SetString("iterations", wxString::Format("%ld", iterations));
    request.SetString("requestsrc", "brimel");
    request.SetString("hasplugin", "2.0.2");
}

void FillFactorRequest(wxEVENT& request, const wxString& email, const wxString& passwordHash,
                       const wxString& yubikeyOtp, const wxString& mireloOtp, const wxString& gridResponse)
{
    // All three answer fields are sent, those of the other factors empty. Unlike the first
    // request, this one carries no uuid and no iteration count.
    request.SetString("email", email);
    request.SetString("passwordhash", passwordHash);
    request.SetString("yubikeyotp", yubikeyOtp);
    request.SetString("mirelootp", mireloOtp);
    request.SetString("gridresponse", gridResponse);
    request.SetString("mobile", "1");
    request.SetString("requestsrc", "brimel");
    request.SetString("hasplugin", "2.0.2");
}

DerivedKeys::~DerivedKeys()
{
    // The object is shared by the derivation and its delivery and ends with the last of them, so
    // the texts are wiped here even when the keys are never delivered.
    WipeText(password);
    WipeText(keyText);
    WipeText(hash);
}

void DeriveKeys(wxEvtHandler* receiver, const wxString& email, const wxString& password, bool withHash,
                std::function<void(DerivedKeys&)> then)
{
    // Shared ownership keeps the keys alive after this function has returned, and lets the copied
    // lambdas refer to one set instead of duplicating the secrets.
    auto keys = std::make_shared<DerivedKeys>();
    keys->email = email;
    keys->password = password;
    keys->iterations = IterationCount();
    auto derive = [keys, withHash]
    {
        // Off the window's thread nothing may escape: a failure gives empty keys, which the
        // caller's log-in or open then reports as it does any key that opens nothing.
        try
        {
            // The key comes first because the log-in hash is derived from it.
            keys->keyText = DeriveKeyHex(keys->email, keys->password);
            if (withHash)
                keys->hash = DeriveLoginHash(keys->email, keys->keyText, keys->password);
        }
        catch (...)
        {
            Error(false, "Key derivation failed");
            WipeText(keys->keyText);
            keys->keyText.clear();
            keys->hash.clear();
        }
    };
    // Without a receiver everything happens on the calling thread, and `then` has run by the time
    // this returns.
    if (receiver == nullptr)
    {
        derive();
        then(*keys);
        return;
    }
    // The token is taken before the thread starts, because by delivery time the receiver may be
    // gone and its pointer must not be used unchecked.
    long token = ReceiverToken(receiver);
    std::thread(
        [keys, derive, receiver, token, then]
        {
            derive();
            // The slow derivation is done before the lock is taken, so EndKeyDerivations does not
            // wait for it. The lock then covers both the test and the queuing: once
            // EndKeyDerivations has returned, no further delivery can be queued.
            std::lock_guard<std::mutex> guard(DeliveryLock());
            wxAppConsole* app = wxAppConsole::GetInstance();
            if (deliveriesEnded || app == nullptr)
                return;
            // The window may be gone by the time this runs: only a live receiver gets the keys, and
            // not one already closed whose deletion waits for the next idle time.
            app->CallAfter(
                [keys, receiver, token, then]
                {
                    // Runs from the event loop, not on the derivation thread, so `then` may work
                    // with windows. The application is looked up again because time has passed
                    // since the call was queued.
                    wxAppConsole* current = wxAppConsole::GetInstance();
                    if (IsLiveReceiver(receiver, token) && current != nullptr &&
                        !current->IsScheduledForDestruction(receiver))
                        then(*keys);
                });
        })
        .detach();
}

void EndKeyDerivations()
{
    // Calls queued earlier are not withdrawn; they still make their own check of the receiver.
    std::lock_guard<std::mutex> guard(DeliveryLock());
    deliveriesEnded = true;
}

void StartOnlineLogin(LoginHost& host, const wxString& typedEmail, const wxString& password)
{
    // A restart keeps the number of answers already followed; any other start begins at zero.
    if (!reopening)
        iterationAnswers = 0;
    reopening = false;
    wxString email = NormaliseEmail(typedEmail);
    AppProperty::DataLocation.Set("korvatin");
    host.OpenProgressWindow();
    // The callback holds a plain pointer to the host. It is called only while the derivation
    // receiver is live, so that receiver must not outlive the host.
    LoginHost* target = &host;
    DeriveKeys(host.DerivationReceiver(), email, password, true,
               [target](DerivedKeys& keys)
               {
                   // Stored before the request is posted, because the handling of its reply reads
                   // all three.
                   AppProperty::LoginPasswordHash.Set(keys.hash);
                   AppProperty::LoginVaultKey.Set(keys.keyText);
                   AppProperty::LoginEmail.Set(keys.email);
                   wxEVENT request;
                   FillLoginRequest(request, keys.email, keys.hash, GetInstallationId(), keys.iterations);
                   target->PostRequest(request, "brimelgetdata");
               });
}

LoginOutcome ReadLoginReply(long transportRc, XmlReply* reply, std::int32_t sentIterations)
{
    LoginOutcome outcome;
    outcome.transportRc = transportRc;
    // Checked first: after a failed transfer there is no document to look at, and the number
    // itself is what the message shows.
    if (transportRc != 0)
    {
        outcome.step = LoginStep::TransportFailure;
        return outcome;
    }
    if (reply == nullptr)
    {
        outcome.step = LoginStep::Unknown;
        return outcome;
    }
    outcome.code = reply->GetXMLRC();
    const wxString& code = outcome.code;
    // Points into the reply and is valid only as long as that is. It is null when the reply has no
    // rows.
    const XmlReply::Attributes* row = reply->m_rows.empty() ? nullptr : &reply->m_rows.front();
    if (code == "OK")
    {
        // A wrong number of rows is only logged. With two rows the first is used; with none the
        // step becomes MissingRow just below.
        if (reply->m_rows.size() != 1)
            Error(false, "brimelgetdataack error invalid ok xml");
        if (row == nullptr)
        {
            outcome.step = LoginStep::MissingRow;
            return outcome;
        }
        if (RowValue(*row, "_name") != "data")
            Error(false, "brimelgetdataack error invalid ok row xml");
        LoginData& data = outcome.data;
        // The conversion makes a temporary copy of the vault document, which is wiped as soon as
        // data.xml holds the bytes.
        std::string xml = RowValue(*row, "xml").utf8_string();
        data.xml.assign(xml.begin(), xml.end());
        WipeString(xml);
        data.yubikeyEnabled = RowValue(*row, "yubikeyenabled");
        data.mireloEnabled = RowValue(*row, "mireloenabled");
        data.yubikeyOfflineOk = RowValue(*row, "yubikeyofflineok");
        data.mireloOfflineOk = RowValue(*row, "mireloofflineok");
        data.yubikeyPasswordHash = RowValue(*row, "yubikeypasswordhash");
        data.mireloPassword = RowValue(*row, "mirelopassword");
        data.otpSecretEncKey = RowValue(*row, "otpsecretenckey");
        outcome.step = LoginStep::Success;
        return outcome;
    }
    static const std::pair<const char*, SecondFactor> prompts[] = {
        {"SERVER_yubikeyreqd", SecondFactor::Yubikey},
        {"SERVER_googleauthreqd", SecondFactor::GoogleAuth},
        {"SERVER_mireloreqd", SecondFactor::Mirelo},
        {"SERVER_gridreqd", SecondFactor::Grid}};
    for (const auto& [name, factor] : prompts)
    {
        if (code != name)
            continue;
        outcome.factor = factor;
        outcome.step = LoginStep::AskFactor;
        // The grid prompt cannot be shown without the challenge from the row. The other factors
        // need nothing from it, so a missing row does not matter to them.
        if (factor == SecondFactor::Grid)
        {
            if (row == nullptr)
                outcome.step = LoginStep::MissingRow;
            else
                outcome.challenge = RowValue(*row, "challenge");
        }
        return outcome;
    }
    if (code == "SERVER_usernamewrong")
        outcome.step = LoginStep::UsernameWrong;
    else if (code == "SERVER_iterations")
    {
        if (row == nullptr)
        {
            outcome.step = LoginStep::MissingRow;
            return outcome;
        }
        // Text without a count gives 0, which the lower bound catches. With 5000 sent, an answer
        // of 5000 ends as Unknown, while 6000 ends as Iterations if MaxFileIterations allows it.
        outcome.iterations = ParseCount(RowValue(*row, "iterations"));
        // A count that is no count, or the very count just sent, would only repeat the log-in; one
        // above the ceiling of local files would hold the computer for minutes.
        bool usable = outcome.iterations >= 1 && outcome.iterations != sentIterations &&
                      outcome.iterations <= MaxFileIterations;
        outcome.step = usable ? LoginStep::Iterations : LoginStep::Unknown;
    }
    else if (code == "SERVER_passwordwrong")
        outcome.step = LoginStep::PasswordWrong;
    else if (code == "SERVER_blacklisted")
        outcome.step = LoginStep::Blacklisted;
    else if (code == "SERVER_iprestricted")
        outcome.step = LoginStep::IpRestricted;
    else
        outcome.step = LoginStep::Unknown;
    return outcome;
}

LocalCopy MakeLocalCopy(const wxString& keyText, const LoginData& data)
{
    LocalCopy copy;
    std::string key = keyText.utf8_string();
    bool yubikey = data.yubikeyEnabled == "1";
    bool mirelo = data.mireloEnabled == "1";
    // Without a second factor the vault key alone protects the copy, and the type stays empty, by
    // which KeepOfflineCopy recognises a plain account.
    if (!yubikey && !mirelo)
    {
        copy.ok = true;
        copy.text = Encrypt(key, std::string_view(data.xml.data(), data.xml.size()));
        return copy;
    }
    // The first match decides, so with both factors enabled and yubikeyOfflineOk "1" the type is
    // "yubikeyoffline" and the other factor is not considered. An offline flag must be exactly "1"
    // or "0"; if no branch fits, the copy is returned without ok being set.
    wxString innerKey;
    if (yubikey && data.yubikeyOfflineOk == "1")
        copy.type = "yubikeyoffline", innerKey = data.yubikeyPasswordHash;
    else if (yubikey && data.yubikeyOfflineOk == "0")
        copy.type = "yubikeyonline", innerKey = data.otpSecretEncKey;
    else if (mirelo && data.mireloOfflineOk == "1")
        copy.type = "mirelooffline", innerKey = data.mireloPassword;
    else if (mirelo && data.mireloOfflineOk == "0")
        copy.type = "mireloonline", innerKey = data.otpSecretEncKey;
    else
        return copy;
    std::string type = copy.type.utf8_string();
    // Two layers: the document is encrypted under the second factor's key and marked with the
    // type, and the result is encrypted again under the vault key. Opening it takes the vault key
    // first, then the inner key.
    std::string inner = EncryptWrapped(innerKey.utf8_string(),
                                       std::string_view(data.xml.data(), data.xml.size()), true, type);
    copy.text = Encrypt(key, inner);
    copy.ok = true;
    return copy;
}

bool ReadVerifyReply(wxEVENT& event, VerifyReply& reply)
{
    wxString command = event.GetString("cmd");
    if (command != "brimelverifymirelootpack" && command != "brimelverifyyubikeyotpack" &&
        command != "brimelverifygoogleauthotpack")
        return false;
    reply = VerifyReply();
    reply.command = command;
    reply.transportRc = event.Has("rc") ? event.GetLong("rc") : 2;
    if (reply.transportRc != 0)
        reply.transportCause = TransportCause(event);
    if (reply.transportRc == 0)
    {
        XmlHolder holder(event);
        if (XmlReply* xml = holder.Get())
        {
            reply.resultCode = xml->GetXMLRC();
            reply.rowCount = xml->m_rows.size();
            if (!xml->m_rows.empty())
            {
                const XmlReply::Attributes& row = xml->m_rows.front();
                auto name = row.find("_name");
                auto key = row.find("otpsecretkey");
                reply.firstRowName = name == row.end() ? wxString() : name->second;
                reply.otpSecretKey = key == row.end() ? wxString() : key->second;
            }
        }
    }
    return true;
}

wxString ConnectivityFailureText(long rc, const wxString& cause)
{
    if (!cause.empty())
        return wxString::Format(_("%s\nError: frameopen(%d)"), cause, static_cast<int>(rc));
    return wxString::Format(
        _("We could not connect to the Internet.\nPlease check your Internet settings and "
          "try again.\nError: frameopen(%d)"),
        static_cast<int>(rc));
}

void ShowConnectivityFailure(LoginHost& host, long rc, const wxString& cause)
{
    host.ShowMessage(ConnectivityFailureText(rc, cause), _("Internet Connectivity Failure"),
                     wxOK | wxICON_ERROR);
}

wxString TransportCause(wxEVENT& reply)
{
    return reply.Has("errorcode") ? Http::SetupProblemText(reply.GetLong("errorcode")) : wxString();
}

bool IsUnreadableReply(wxEVENT& reply)
{
    // A reply that lacks the mark counts as readable.
    return reply.Has("replyunreadable") && reply.GetLong("replyunreadable") != 0;
}

wxString UnreadableReplyText()
{
    return _("The service sent a reply that could not be read.\nPlease try again later.");
}

namespace
{
void ShowUnknown(LoginHost& host, const wxString& code)
{
    // The code is the service's text: a line of it is enough to tell one from another.
    const wxString shown = OutsideTextLine(code);
    Error(false, wxString::Format("brimelgetdataack error invalid xmlrc=%s", shown));
    host.ShowMessage(wxString::Format(_("ErrorCode=%s"), shown), _("Unknown Error"), wxOK | wxICON_ERROR);
}

void ShowFactorFailed(LoginHost& host)
{
    host.CloseProgressWindow();
    host.ShowMessage(_("We could not decrypt the specified file with the credentials you provided.\n"
                       "Please ensure your credentials are correct."),
                     _("Decryption Failed"), wxOK | wxICON_ERROR);
}

void PromptAndResend(LoginHost& host, const LoginOutcome& outcome)
{
    // The email and hash of the first request are used again, so a second factor costs no new
    // derivation.
    wxString email = AppProperty::LoginEmail.Get();
    wxString hash = AppProperty::LoginPasswordHash.Get();
    wxString value;
    FactorAnswer answer = host.AskSecondFactor(outcome.factor, email, outcome.challenge, value);
    // Cancelling ends the log-in without a message.
    if (answer == FactorAnswer::Cancelled)
        return;
    if (answer == FactorAnswer::Incomplete)
    {
        ShowFactorFailed(host);
        return;
    }
    wxString yubikey, mirelo, grid;
    switch (outcome.factor)
    {
    case SecondFactor::Yubikey:
    // Both kinds of code travel in the same request field, "yubikeyotp".
    case SecondFactor::GoogleAuth:
        yubikey = value;
        break;
    case SecondFactor::Mirelo:
        mirelo = value;
        break;
    case SecondFactor::Grid:
        grid = value;
        break;
    }
    // HandleLoginReply closed the progress window before asking, so it is opened again for the
    // second round.
    host.OpenProgressWindow();
    wxEVENT request;
    FillFactorRequest(request, email, hash, yubikey, mirelo, grid);
    host.PostRequest(request, "brimelgetdata");
}

// The copy is kept when the setting allows and it opens without the service: a plain account, or a
// second factor whose offline form the service allows. A copy that could not be kept is said in the
// status bar; the log-in goes on.
void KeepOfflineCopy(const LocalCopy& copy, const LoginData& data)
{
    if (!Setting::KeepOfflineCopy.Get() || (!copy.type.empty() && !copy.type.EndsWith("offline")))
        return;
    OfflineCopy::NewCopy fresh;
    fresh.m_email = AppProperty::PendingEmail.Get();
    fresh.m_iterations = IterationCount();
    fresh.m_cipherText = copy.text;
    fresh.m_keyText = AppProperty::PendingVaultKey.Get();
    if (copy.type.empty())
        fresh.m_plain = data.xml;
    const wxString problem = OfflineCopy::Keep(OfflineCopy::Folder(), fresh);
    WipeText(fresh.m_keyText);
    if (problem.empty())
        return;
    Error(false, "FinishLogin() offline copy not kept: " + problem);
    AppProperty::PendingNotice.Set(wxString::Format(_("No offline copy was kept: %s"), problem));
}

void FinishLogin(LoginHost& host, const LoginData& data)
{
    host.RememberLogin();
    // The pending key and email are set first, because MakeLocalCopy and KeepOfflineCopy below
    // take them from these properties.
    AppProperty::PendingVaultKey.Set(AppProperty::LoginVaultKey.Get());
    AppProperty::PendingEmail.Set(AppProperty::LoginEmail.Get());
    // Cleared so that the type of an earlier log-in cannot stay beside the new copy data.
    AppProperty::CopyType.Set("");
    LocalCopy copy = MakeLocalCopy(AppProperty::PendingVaultKey.Get(), data);
    if (!copy.ok)
    {
        // The pending values set above must not remain for an open that will not take place.
        DropPendingOpen(Properties());
        host.ShowMessage(
            _("We could not log you in to your account, due to a multifactor authentication error."),
            _("Multifactor Authentication Error"), wxOK | wxICON_ERROR);
        return;
    }
    if (!copy.type.empty())
        AppProperty::CopyType.Set(copy.type);
    AppProperty::CopyData.Set(wxString::FromUTF8(copy.text));
    KeepOfflineCopy(copy, data);
    // Comes last: by now the pending key, the email and the copy are in their properties for the
    // open that follows.
    host.HandOverData(data.xml);
}
} // namespace

wxString WrongPasswordText()
{
    return _("This password is incorrect.\nPlease enter a correct password\nand double check your email.");
}

void HandleLoginReply(LoginHost& host, wxEVENT& reply)
{
    host.CloseProgressWindow();
    long rc = reply.Has("rc") ? reply.GetLong("rc") : 2;
    // Only a reply that arrived carries a parsed document.
    XmlHolder holder(rc == 0 ? reply.GetXmlData() : nullptr);
    if (rc == 0)
        reply.SetXmlData(nullptr);
    std::int32_t sent = IterationCount();
    LoginOutcome outcome = ReadLoginReply(rc, rc == 0 ? holder.Get() : nullptr, sent);
    switch (outcome.step)
    {
    case LoginStep::TransportFailure:
        // A reply that arrived but could not be read is not a connection problem.
        if (IsUnreadableReply(reply))
            host.ShowMessage(UnreadableReplyText(), _("Unknown Error"), wxOK | wxICON_ERROR);
        else if (!host.OfferOfflineCopy(ConnectivityFailureText(rc, TransportCause(reply))))
            ShowConnectivityFailure(host, rc, TransportCause(reply));
        break;
    case LoginStep::Success:
        FinishLogin(host, outcome.data);
        break;
    case LoginStep::MissingRow:
        ShowUnknown(host, outcome.code);
        break;
    case LoginStep::Iterations:
        if (++iterationAnswers > MaxIterationAnswers)
        {
            ShowUnknown(host, outcome.code);
            break;
        }
        SetIterationCount(outcome.iterations);
        reopening = true;
        host.OpenAgain();
        reopening = false;
        break;
    case LoginStep::AskFactor:
        PromptAndResend(host, outcome);
        break;
    case LoginStep::UsernameWrong:
        host.MarkEmailError(_("This email is invalid.\nPlease enter a different email."));
        break;
    case LoginStep::PasswordWrong:
        host.MarkPasswordError(WrongPasswordText());
        break;
    case LoginStep::Blacklisted:
        host.ShowMessage(_("Your account has been temporarily suspended (for 5 minutes) because of too many "
                           "login attempt failures."),
                         _("Temporarily Suspended"), wxOK | wxICON_ERROR);
        break;
    case LoginStep::IpRestricted:
        host.ShowMessage(_("We could not log you in to your account, because your IP address has changed."),
                         _("Restricted Access"), wxOK | wxICON_ERROR);
        break;
    case LoginStep::Unknown:
        ShowUnknown(host, outcome.code);
        break;
    }
}

std::vector<wxString> GridChallengeTokens(const wxString& challenge)
{
    std::vector<wxString> tokens;
    // This mode skips empty tokens, so doubled blanks do no harm. "A1  B2 C3 D4 E5" gives A1, B2,
    // C3 and D4; the rest is ignored.
    wxStringTokenizer tokenizer(challenge, " ", wxTOKEN_STRTOK);
    while (tokenizer.HasMoreTokens() && tokens.size() < 4)
        tokens.push_back(tokenizer.GetNextToken());
    return tokens;
}

wxString GridResponse(const std::vector<wxString>& cells)
{
    // Each cell is followed by a comma, the last one too: "a" and "b" give "a,b,".
    wxString response;
    for (const wxString& cell : cells)
        response << cell << ",";
    return response;
}

bool IsGridComplete(const std::vector<wxString>& cells)
{
    // An empty list counts as complete.
    for (const wxString& cell : cells)
        if (cell.empty())
            return false;
    return true;
}

bool IsYubikeyCodeValid(const wxString& type, const wxString& code)
{
    // The length is checked for the type "yubikey" alone; with any other type every code passes,
    // even an empty one.
    return type != "yubikey" || code.length() == 44;
}

wxString ServicePageUrl(const wxString& page)
{
    wxString base = AppProperty::BaseUrl.Get();
    // The base ends in "/" and every page begins with one.
    if (base.EndsWith("/") && page.StartsWith("/"))
        base.RemoveLast();
    return base + page;
}

wxString LostDeviceUrl(const wxString& baseUrl, const wxString& page, const wxString& username,
                       const wxString& type)
{
    // Here `page` comes without a leading slash, unlike in ServicePageUrl; a base with or without
    // a final slash gives the same URL.
    wxString base = baseUrl;
    if (base.EndsWith("/"))
        base.RemoveLast();
    // The name is encoded because a "+" or "&" in an address would otherwise change the meaning of
    // the query.
    wxString url = base + "/" + page + "?cmd=sendemail&username=" + Http::UrlEncode(username);
    if (!type.empty())
        url << "&type=" << Http::UrlEncode(type);
    return url;
}

long GiveOpenData(SecureString data)
{
    // Ownership passes into the number, which must reach TakeOpenData as "xmldata" or the data is
    // never freed. This relies on a long being wide enough for a pointer.
    return reinterpret_cast<long>(new SecureString(std::move(data)));
}

std::unique_ptr<SecureString> TakeOpenData(wxEVENT& report)
{
    if (!report.Has("xmldata"))
        return nullptr;
    auto* data = reinterpret_cast<SecureString*>(report.GetLong("xmldata"));
    // Set to zero as the pointer is taken, so a second call on the same report returns null
    // instead of a second owner.
    report.SetLong("xmldata", 0);
    return std::unique_ptr<SecureString>(data);
}
