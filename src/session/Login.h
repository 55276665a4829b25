#pragma once

#include "messaging/Event.h"
#include "messaging/XmlReply.h"
#include "platform/SecureBytes.h"
#include "vault/TypedCopy.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/string.h>

class SettingsStore;
class wxEvtHandler;

// The log-in to the service, without a window. Frameopen drives it with its controls and dialogs;
// a terminal program drives the very same steps by implementing LoginHost:
//   1. StartOnlineLogin(host, typed address, password)   -- derives, posts "brimelgetdata"
//   2. when the reply arrives (a wxEVENT with "cmd" "brimelgetdataack"): HandleLoginReply(host, reply)
//   3. repeat 2 for every further reply the host's PostRequest brings back, until the host has seen
//      HandOverData (success), a field error, or a message.
// HandleLoginReply may call host.OpenAgain() (new iteration count) and host.PostRequest() (the
// re-sent log-in after a second-factor prompt) from inside the call.

// The second factors the service can demand during a log-in.
enum class SecondFactor
{
    Yubikey,
    GoogleAuth,
    Mirelo,
    Grid
};

// What a second-factor prompt gave back.
enum class FactorAnswer
{
    Cancelled,
    Incomplete, // the dialog was confirmed without a usable value
    Entered
};

// The open window as the log-in sees it. All calls on the main thread.
class LoginHost
{
  public:
    virtual ~LoginHost() = default;

    virtual void OpenProgressWindow() = 0;
    virtual void CloseProgressWindow() = 0;
    // A modal message box without a parent (wxOK | wxICON_ERROR).
    virtual void ShowMessage(const wxString& message, const wxString& caption, long style) = 0;
    // The error markers of the e-mail and password fields.
    virtual void MarkEmailError(const wxString& message) = 0;
    virtual void MarkPasswordError(const wxString& message) = 0;
    // Open once more with the address and password as entered (the iteration count has changed).
    virtual void OpenAgain() = 0;
    // Shows the prompt of `factor` for `username`; the grid also gets its challenge. On Entered,
    // `value` holds the code (YubiKey, Google Authenticator, Mirelo) or the grid response.
    virtual FactorAnswer AskSecondFactor(SecondFactor factor, const wxString& username,
                                         const wxString& challenge, wxString& value) = 0;
    // Names the host as the receiver of "brimelgetdataack" and posts `request` under `command`.
    virtual void PostRequest(wxEVENT& request, const wxString& command) = 0;
    // The log-in succeeded: remember the address (and password) as entered, and the settings.
    virtual void RememberLogin() = 0;
    // The plain vault document for the main window.
    virtual void HandOverData(SecureString data) = 0;
    // A window that must stay responsive names itself (a live receiver): the key is then derived
    // on a worker thread and the log-in goes on when it is done, if the window still exists. Null:
    // derived at once, on the calling thread.
    virtual wxEvtHandler* DerivationReceiver() { return nullptr; }
    // The service could not be reached: a host that can open an offline copy instead offers it
    // next to `message` and returns true; false shows the message alone.
    virtual bool OfferOfflineCopy(const wxString& /*message*/) { return false; }
};

// --- input -------------------------------------------------------------------------------------

// The syntactic e-mail check on a normalised address.
bool IsValidEmail(const wxString& email);

// The messages of the Open checks; empty where the field is fine.
struct OpenInputErrors
{
    wxString email;
    wxString password;
    wxString dataFile;
    bool Any() const { return !email.empty() || !password.empty() || !dataFile.empty(); }
};

// Checks the typed address, the password and (when `fromFile`) the data file path.
OpenInputErrors CheckOpenInput(const wxString& typedEmail, const wxString& password, bool fromFile,
                               const wxString& dataFile);

// --- remembered settings -------------------------------------------------------------------------

inline const char* const EmailPassSeparator = "_KVEMAILPASS_";

// The open window's remembered settings, as read from the settings store.
struct RememberedSettings
{
    bool rememberEmail = true;
    bool rememberPassword = false;
    bool rememberLocation = true;
    std::vector<std::pair<wxString, wxString>> emails; // address as typed, remembered password
    bool emailSelected = false;                        // an address equals the remembered choice
    wxString emailSelection;
    wxString dataLocation;     // "", "korvatin", "local" or anything else
    bool hasDataFiles = false; // data files are remembered
    std::vector<wxString> dataFiles;
    wxString dataFileSelection;
};

RememberedSettings ReadRememberedSettings(const SettingsStore& settings);

// The state of the open window that RewriteDB writes.
struct OpenWindowState
{
    bool rememberEmail = true;
    bool rememberPassword = false;
    bool rememberLocation = true;
    std::vector<wxString> emails;
    std::map<wxString, wxString> passwords;
    wxString emailText;
    bool online = true;
    bool local = false;
    std::vector<wxString> dataFiles;
    wxString dataFileText;
};

// Replaces the eight keys with `state` (unchecking "remember password" when "remember email" is off;
// the caller shows that on the check box). Does not save.
void WriteRememberedSettings(SettingsStore& settings, const OpenWindowState& state);

// Index of `text` in `items` (letter case ignored when `ignoreCase`), or -1.
int FindItem(const std::vector<wxString>& items, const wxString& text, bool ignoreCase);

// --- the service conversation --------------------------------------------------------------------

// The first "brimelgetdata": address, login hash, installation id and the iteration count.
void FillLoginRequest(wxEVENT& request, const wxString& email, const wxString& passwordHash,
                      const wxString& uuid, long iterations);

// The "brimelgetdata" re-sent after a second-factor prompt.
void FillFactorRequest(wxEVENT& request, const wxString& email, const wxString& passwordHash,
                       const wxString& yubikeyOtp, const wxString& mireloOtp, const wxString& gridResponse);

// The vault key (and login hash) of one open, derived with the iteration count in force when asked.
struct DerivedKeys
{
    ~DerivedKeys();
    wxString email; // normalised
    wxString password;
    std::int32_t iterations = 0;
    wxString keyText;
    wxString hash;
};

// Derives the key (and with `withHash` the login hash) for `email` and `password`. With a `receiver`
// (a live receiver) on a worker thread, and `then` runs on the main thread afterwards only while
// that receiver is still live; without one at once. The secrets are wiped afterwards.
void DeriveKeys(wxEvtHandler* receiver, const wxString& email, const wxString& password, bool withHash,
                std::function<void(DerivedKeys&)> then);

// The application is ending: derivations still running deliver nothing.
void EndKeyDerivations();

// Opens the progress window, derives key and login hash from the typed address and password with the
// current iteration count (see LoginHost::DerivationReceiver), sets the waiting properties and posts
// the log-in. At most three "SERVER_iterations" answers are followed in one log-in.
void StartOnlineLogin(LoginHost& host, const wxString& typedEmail, const wxString& password);

// The "data" row of a successful log-in.
struct LoginData
{
    SecureString xml;
    wxString yubikeyEnabled, mireloEnabled, yubikeyOfflineOk, mireloOfflineOk;
    wxString yubikeyPasswordHash, mireloPassword, otpSecretEncKey;
};

enum class LoginStep
{
    TransportFailure,
    Success,
    MissingRow, // a reply without the row it needs
    Iterations,
    AskFactor,
    UsernameWrong,
    PasswordWrong,
    Blacklisted,
    IpRestricted,
    Unknown
};

struct LoginOutcome
{
    LoginStep step = LoginStep::Unknown;
    long transportRc = 0;
    wxString code; // the root "rc"
    std::int32_t iterations = 0;
    SecondFactor factor = SecondFactor::Yubikey;
    wxString challenge;
    LoginData data;
};

// Reads a "brimelgetdataack" reply (transport rc and the parsed reply, which may be null).
// `sentIterations` is the count the request went out with: a demand for that very count, or a count
// below 1 or not a number, is Unknown.
LoginOutcome ReadLoginReply(long transportRc, XmlReply* reply, std::int32_t sentIterations);

// The encrypted local copy of a successful log-in.
struct LocalCopy
{
    bool ok = false; // false: a second factor is enabled with no usable offline setting
    wxString type;   // "" for a plain account
    std::string text;
};

LocalCopy MakeLocalCopy(const wxString& keyText, const LoginData& data);

// The message under the password field for a wrong master password (the log-in's and the unlock's).
wxString WrongPasswordText();

// The whole handling of a "brimelgetdataack" reply.
void HandleLoginReply(LoginHost& host, wxEVENT& reply);

// Reads a second-factor verify reply ("brimelverifymirelootpack", "brimelverifyyubikeyotpack" or
// "brimelverifygoogleauthotpack") for HandleVerifyReply, taking over the parsed document it carries.
// False, with the event untouched, for any other command.
bool ReadVerifyReply(wxEVENT& event, VerifyReply& reply);

// The "Internet Connectivity Failure" message with the transport code, and its text. A cause the
// person can mend on this machine (TransportCause) takes the place of the general advice.
void ShowConnectivityFailure(LoginHost& host, long rc, const wxString& cause = wxString());
wxString ConnectivityFailureText(long rc, const wxString& cause = wxString());
// What a failed reply names as a set-up problem of this machine (Http::SetupProblemText of its
// libcurl code); empty for every other failure.
wxString TransportCause(wxEVENT& reply);

// True for a failed reply that did arrive but could not be read: no connection problem, and told as
// UnreadableReplyText.
bool IsUnreadableReply(wxEVENT& reply);
wxString UnreadableReplyText();

// --- the second-factor dialogs' rules ------------------------------------------------------------

// The challenge's first four blank-separated tokens (runs of blanks are one separator).
std::vector<wxString> GridChallengeTokens(const wxString& challenge);

// Each cell followed by a comma.
wxString GridResponse(const std::vector<wxString>& cells);

// No cell is empty.
bool IsGridComplete(const std::vector<wxString>& cells);

// True when the type is not "yubikey" or the code has exactly 44 characters.
bool IsYubikeyCodeValid(const wxString& type, const wxString& code);

// The service page that disables a lost device: "griddisable.php", "mirelodisable.php", or for
// "yubikey"/"googleauth" "lostkey.php" with the type.
wxString LostDeviceUrl(const wxString& baseUrl, const wxString& page, const wxString& username,
                       const wxString& type = wxString());

// The service's base URL without its trailing "/", for the pages ("/forgot.php", ...).
wxString ServicePageUrl(const wxString& page);

// --- the hand-over to the main window --------------------------------------------------------------

// The open window's report carries the plain vault data as long "xmldata": the address of a
// heap SecureString (zero-terminated through c_str()) that the receiver takes with TakeOpenData.
long GiveOpenData(SecureString data);

// Takes the buffer out of the report (the report keeps 0); null when there is none.
std::unique_ptr<SecureString> TakeOpenData(wxEVENT& report);
