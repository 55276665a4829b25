/*
 * Answers the service's form requests: login with vault download, one-time-code checks, saving,
 * uploading and deleting entries, and reports. Handle takes a lock, opens a store transaction and
 * lets Dispatch pick the handler by "cmd". GetData leads a login through password and second
 * factor and ends by storing a session; the change commands find their account through that
 * session in Target, which also checks the shared folder. Login and one-time-code checks share one
 * failure count per account through RecordFailure. What must outlast a request, such as sessions,
 * blocks and grid challenges, lives in the store.
 */
#include "Service.h"

#include "Secrets.h"
#include "VaultRender.h"
#include "crypto/Base32.h"
#include "crypto/Codings.h"
#include "crypto/Totp.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <set>
#include <vector>

namespace
{
std::int64_t SystemSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Reply Missing(const std::string& field)
{
    return ErrorReply("SERVER_badrequest", "missing field: " + field);
}

Reply Malformed(const std::string& field)
{
    return ErrorReply("SERVER_badrequest", "malformed field: " + field);
}

Reply Ok(const std::string& rowName, ReplyAttributes attributes)
{
    Reply reply;
    reply.m_rc = "OK";
    reply.m_rows.push_back({rowName, std::move(attributes)});
    return reply;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A decimal id of at most 18 digits.
std::optional<std::int64_t> ParseId(const std::string& text)
{
    // The limit of 18 digits keeps std::stoll from throwing, as 999999999999999999 still fits in
    // 64 signed bits. Signs and blanks are refused, while leading zeros pass: "007" gives 7.
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), IsDigit))
        return std::nullopt;
    return std::stoll(text);
}

bool IsHex(const std::string& text)
{
    return text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), IsHexDigit);
}

bool Has(const Form& form, const std::string& name)
{
    return form.find(name) != form.end();
}

std::string On(const Form& form, const std::string& name)
{
    return FormValue(form, name) == "on" ? "1" : "0";
}

const std::string secureNoteUrl = bin2hex("http://sn");

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The pieces between the separators; a separator at the very end adds no empty piece.
std::vector<std::string> SplitList(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        pieces.push_back(text.substr(start, end - start));
        // Stepping past the separator drops an empty piece at the end: "1,,2," gives "1", "" and
        // "2", and the loop stops.
        start = end + 1;
    }
    return pieces;
}

struct ListedId
{
    std::string m_text; // as the list gives it
    std::int64_t m_id = 0;
    bool m_application = false; // written with "app" in front
};

struct IdList
{
    std::vector<ListedId> m_ids; // up to the first piece that is not an id
    bool m_malformed = false;
};

// A comma-separated list of entry ids ("12,app7,"); empty pieces are skipped.
IdList ParseIdList(const std::string& text)
{
    IdList list;
    for (const std::string& piece : SplitList(text, ','))
    {
        if (piece.empty())
            continue;
        const bool application = piece.starts_with("app");
        // "12,app7," gives 12 as a plain entry and 7 as an application. In "12,x,9" the "x" ends
        // the reading, so 9 is not looked at; the caller decides whether the ids before it still
        // count.
        const std::optional<std::int64_t> id = ParseId(application ? piece.substr(3) : piece);
        if (!id)
        {
            list.m_malformed = true;
            break;
        }
        list.m_ids.push_back({piece, *id, application});
    }
    return list;
}

// An application's form as the form fields "<prefix>id<n>", "<prefix>type<n>" and "<prefix>value<n>",
// n = 0, 1, ... while an id is there.
std::vector<Form> ApplicationFields(const Form& form, const std::string& prefix)
{
    std::vector<Form> fields;
    // Counting stops at the first gap: with "fieldid0" and "fieldid2" in the form, the second is
    // not read.
    for (int n = 0; Has(form, prefix + "id" + std::to_string(n)); ++n)
    {
        const std::string index = std::to_string(n);
        fields.push_back({{"id", FormValue(form, prefix + "id" + index)},
                          {"type", FormValue(form, prefix + "type" + index)},
                          {"value", FormValue(form, prefix + "value" + index)}});
    }
    return fields;
}
} // namespace

// Reads one cell of a grid stored row by row: the first character picks the column, the digit the
// row. If a row had 10 columns, the third column with digit 2 would be index 2 * 10 + 2 = 22. The
// result is 0 for a malformed coordinate or a grid of the wrong length.
char GridCell(const std::string& grid, const std::string& coordinate)
{
    const std::string columns = GridColumns;
    if (coordinate.size() != 2 || grid.size() != GridSize)
        return 0;
    const std::size_t column = columns.find(coordinate[0]);
    if (column == std::string::npos || !IsDigit(coordinate[1]))
        return 0;
    const std::size_t row = static_cast<std::size_t>(coordinate[1] - '0');
    return grid[row * columns.size() + column];
}

// Expects 44 modhex characters, the first 12 of which are compared with the identity on record.
// The alphabet is lower-case, so upper-case input fails, and an account without a 12-character
// identity matches nothing.
bool YubikeyOtpMatches(const std::string& otp, const std::string& identity)
{
    static const std::string modhex = "cbdefghijklnrtuv";
    if (otp.size() != 44 || identity.size() != 12)
        return false;
    for (char c : otp)
        if (modhex.find(c) == std::string::npos)
            return false;
    return SameSecret(otp.substr(0, 12), identity);
}

Service::Service(Store& store, ServiceOptions options)
    : m_store(store),
      m_yubikeyConstant(options.m_yubikeyConstant.empty() ? YubikeyConstant() : options.m_yubikeyConstant),
      m_clock(options.m_clock ? options.m_clock : Clock(SystemSeconds)),
      m_onRequest(std::move(options.m_onRequest))
{
}

Reply Service::Handle(const Form& form, const std::string& peer)
{
    // Held for the whole request, so requests run one after another. The callback runs under it
    // too and must not call Handle on the same service, because std::mutex is not recursive.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_onRequest)
        m_onRequest(FormValue(form, "cmd"));
    Store::Transaction transaction(m_store);
    if (!transaction.IsOpen())
        return ErrorReply("SERVER_storeerror");
    Reply reply = Dispatch(form, peer);
    // The commit does not depend on the reply's code: a refused login must still keep its recorded
    // failure, block or new grid challenge. If the commit fails, the prepared reply is dropped, so
    // no client receives a session id that was not stored.
    if (!transaction.Commit())
        return ErrorReply("SERVER_storeerror");
    return reply;
}

Reply Service::Dispatch(const Form& form, const std::string& peer)
{
    const std::string& command = FormValue(form, "cmd");
    if (command.empty())
        return Missing("cmd");
    if (command == "brimelgetdata")
        return GetData(form);
    if (command == "brimelverifyyubikeyotp" || command == "brimelverifymirelootp" ||
        command == "brimelverifygoogleauthotp")
        return VerifyOtp(form, command);
    if (command == "update")
        return Update(form);
    if (command == "uploadaccounts")
        return UploadAccounts(form);
    if (command == "delete")
        return Delete(form);
    if (command == "info")
        return Info(form, peer);
    return ErrorReply("SERVER_unknowncmd", "unknown command");
}

// Returns true when this failure reaches MaxFailures within the window and so blocks the account;
// callers then answer "SERVER_blacklisted" in place of their usual code. If MaxFailures were 5,
// the fourth failure would return false and the fifth would block.
bool Service::RecordFailure(std::int64_t account)
{
    const std::int64_t now = Now();
    m_store.AddFailure(account, now);
    if (m_store.CountFailuresSince(account, now - FailureWindowSeconds) < MaxFailures)
        return false;
    m_store.SetBlockedUntil(account, now + BlockSeconds);
    // Counting starts anew after a block. Otherwise old failures still inside the window could
    // make the first mistake after it block the account again.
    m_store.ClearFailures(account);
    return true;
}

// Draws four different cells and stores them as the account's open challenge, replacing an earlier
// one. A cell drawn twice is skipped, so the loop can end only if GridSize is at least 4.
std::string Service::NewGridChallenge(std::int64_t account)
{
    const std::string columns = GridColumns;
    std::set<std::size_t> cells;
    std::string challenge;
    while (cells.size() < 4)
    {
        const std::size_t cell = RandomBelow(GridSize);
        if (!cells.insert(cell).second)
            continue;
        if (!challenge.empty())
            challenge += ' ';
        // The reverse of GridCell: the remainder is the column, the quotient the row. With 10
        // columns, cell 22 would be the third column in row 2. The row is written as one digit, so
        // a grid may have at most ten rows.
        challenge += columns[cell % columns.size()];
        challenge += static_cast<char>('0' + cell / columns.size());
    }
    m_store.SetGridChallenge(account, challenge);
    return challenge;
}

// yubikeyForm tells which field the value came in: true for "yubikeyotp", which also carries
// googleauth codes, false for "mirelootp". A value in the field that does not belong to the
// account's factor is wrong whatever it holds, and a secret that is not valid Base32 fails before
// a code is compared.
bool Service::CheckSecondFactor(const AccountRecord& account, const std::string& value, bool yubikeyForm)
{
    std::string secret;
    if (account.m_factor == "yubikey" && yubikeyForm)
        return YubikeyOtpMatches(value, account.m_yubikeyIdentity);
    if (account.m_factor == "googleauth" && yubikeyForm)
        return Base32Decode(account.m_totpSecret, secret) && VerifyTotp(secret, value, Now());
    if (account.m_factor == "mirelo" && !yubikeyForm)
        return Base32Decode(account.m_mireloSecret, secret) && VerifyTotp(secret, value, Now());
    return false;
}

Reply Service::GetData(const Form& form)
{
    const std::string& email = FormValue(form, "email");
    const std::string& hash = FormValue(form, "passwordhash");
    if (email.empty())
        return Missing("email");
    if (hash.empty())
        return Missing("passwordhash");

    const std::optional<AccountRecord> account = m_store.FindAccount(email);
    if (!account)
        return ErrorReply("SERVER_usernamewrong");
    // Tested before the password, so during a block even the right one is refused and no further
    // failure is recorded. With an end of 1000, a request at 999 is refused and one at 1000 goes
    // on.
    if (m_store.BlockedUntil(account->m_id) > Now())
        return ErrorReply("SERVER_blacklisted");

    // The re-sent request after a second-factor prompt carries no count; the first one must match.
    if (Has(form, "iterations"))
    {
        const std::optional<std::int64_t> iterations = ParseId(FormValue(form, "iterations"));
        if (!iterations)
            return Malformed("iterations");
        // A hash derived with another count cannot match, so this comes before the password check
        // and records no failure. A client that sends 500 for an account with 5000 is told 5000
        // and can derive again.
        if (*iterations != account->m_iterations)
        {
            Reply reply = ErrorReply("SERVER_iterations");
            reply.m_rows.push_back({"data", {{"iterations", std::to_string(account->m_iterations)}}});
            return reply;
        }
    }

    // The received hash is first derived with the account's salt, as only that form is stored. A
    // right password does not clear earlier failures yet; that waits until the second factor has
    // passed too.
    if (!SameSecret(LoginVerifier(hash, account->m_salt), account->m_verifier))
        return ErrorReply(RecordFailure(account->m_id) ? "SERVER_blacklisted" : "SERVER_passwordwrong");
    if (account->m_ipRestricted)
        return ErrorReply("SERVER_iprestricted");

    // A missing or wrong second-factor value asks for it again; a wrong one counts as a failure.
    const std::string& factor = account->m_factor;
    if (factor == "yubikey" || factor == "googleauth" || factor == "mirelo")
    {
        const bool yubikeyForm = factor != "mirelo";
        const std::string rc = factor == "yubikey"      ? "SERVER_yubikeyreqd"
                               : factor == "googleauth" ? "SERVER_googleauthreqd"
                                                        : "SERVER_mireloreqd";
        const std::string& value = FormValue(form, yubikeyForm ? "yubikeyotp" : "mirelootp");
        if (value.empty())
            return ErrorReply(rc);
        if (!CheckSecondFactor(*account, value, yubikeyForm))
            return ErrorReply(RecordFailure(account->m_id) ? "SERVER_blacklisted" : rc);
    }
    else if (factor == "grid")
    {
        const std::string& response = FormValue(form, "gridresponse");
        const std::string challenge = m_store.GridChallenge(account->m_id);
        auto demand = [&]
        {
            Reply reply = ErrorReply("SERVER_gridreqd");
            reply.m_rows.push_back({"data", {{"challenge", NewGridChallenge(account->m_id)}}});
            return reply;
        };
        // A response without an open challenge, for instance one repeated after a successful
        // login, gets a fresh challenge and does not count as a failure.
        if (response.empty() || challenge.empty())
            return demand();
        // Each challenge is answered once: "v1,v2,v3,v4," in the order of its coordinates.
        m_store.SetGridChallenge(account->m_id, {});
        std::string expected;
        for (const std::string& coordinate : SplitList(challenge, ' '))
        {
            // For cells holding k, 7, P and 2 the expected text is "k,7,P,2,", with a comma after
            // the last value too. Both sides are lower-cased below, so "K,7,p,2," passes.
            expected += GridCell(account->m_grid, coordinate);
            expected += ',';
        }
        if (!SameSecret(Lower(response), Lower(expected)))
            return RecordFailure(account->m_id) ? ErrorReply("SERVER_blacklisted") : demand();
    }

    m_store.ClearFailures(account->m_id);
    // 20 bytes give 40 hexadecimal characters. SessionAccount refuses ids of 25 characters or
    // fewer, so a much shorter id would make the change commands answer "SERVER_notloggedin".
    const std::string session = RandomHex(20);
    m_store.AddSession(session, account->m_id, Now());

    const bool yubikey = factor == "yubikey";
    const bool mirelo = factor == "mirelo";
    ReplyAttributes data = {
        {"xml", RenderVault(m_store, *account)},
        {"yubikeyenabled", yubikey ? "1" : "0"},
        {"yubikeyofflineok", yubikey && account->m_yubikeyOffline ? "1" : "0"},
        {"yubikeypasswordhash",
         yubikey ? YubikeyPasswordHash(account->m_yubikeyIdentity, m_yubikeyConstant) : ""},
        {"mireloenabled", mirelo ? "1" : "0"},
        {"mireloofflineok", mirelo && account->m_mireloOffline ? "1" : "0"},
        {"mirelopassword", mirelo ? account->m_mireloPassword : ""},
        {"otpsecretenckey", yubikey || mirelo ? account->m_otpKey : ""},
        {"server_sessionid", session},
    };
    return Ok("data", std::move(data));
}

// Checks a one-time code on its own and answers with the account's m_otpKey; no session is stored.
// Wrong codes here can block the login as well.
Reply Service::VerifyOtp(const Form& form, const std::string& command)
{
    const std::string& email = FormValue(form, "email");
    if (email.empty())
        return Missing("email");
    const bool yubikeyForm = command != "brimelverifymirelootp";
    std::string code = FormValue(form, yubikeyForm ? "yubikeyotp" : "mirelootp");
    if (command == "brimelverifygoogleauthotp" && code.empty())
        code = FormValue(form, "googleauthotp");
    if (code.empty())
        return Missing(yubikeyForm ? "yubikeyotp" : "mirelootp");

    const std::optional<AccountRecord> account = m_store.FindAccount(email);
    if (!account)
        return ErrorReply("SERVER_usernamewrong");
    if (m_store.BlockedUntil(account->m_id) > Now())
        return ErrorReply("SERVER_blacklisted");
    // The YubiKey command wants whatever factor the account has, so it serves googleauth accounts
    // too, while the other two insist on their own. The second half of the test below turns away
    // grid accounts, which have no one-time code.
    const std::string wanted = command == "brimelverifymirelootp"       ? "mirelo"
                               : command == "brimelverifygoogleauthotp" ? "googleauth"
                                                                        : account->m_factor;
    if (account->m_factor != wanted || (wanted != "yubikey" && wanted != "googleauth" && wanted != "mirelo"))
        return ErrorReply("SERVER_notenabled");
    if (!CheckSecondFactor(*account, code, yubikeyForm))
        return ErrorReply(RecordFailure(account->m_id) ? "SERVER_blacklisted" : "SERVER_otpwrong");
    m_store.ClearFailures(account->m_id);
    return Ok("data", {{"otpsecretkey", account->m_otpKey}});
}

std::optional<std::int64_t> Service::SessionAccount(const Form& form)
{
    const std::string& session = FormValue(form, "wxsessid");
    if (session.size() <= 25)
        return std::nullopt;
    return m_store.SessionAccount(session);
}

// Callers must return m_refusal, when it is set, before using the other members, since account and
// folder may be filled in even on a refusal. A blank m_folder without a refusal means the
// account's own vault.
Service::ChangeTarget Service::Target(const Form& form, bool folderRequired)
{
    ChangeTarget target;
    const std::optional<std::int64_t> account = SessionAccount(form);
    if (!account)
    {
        target.m_refusal = ErrorReply("SERVER_notloggedin");
        return target;
    }
    target.m_account = *account;
    target.m_folder = FormValue(form, "sharedfolderid");
    if (target.m_folder.empty())
    {
        if (folderRequired)
            target.m_refusal = Missing("sharedfolderid");
        return target;
    }
    const std::optional<Membership> membership = m_store.FindMembership(*account, target.m_folder);
    if (!membership)
        target.m_refusal = ErrorReply("SERVER_notmember");
    else if (membership->m_readOnly)
        target.m_refusal = ErrorReply("SERVER_readonly");
    return target;
}

Reply Service::Update(const Form& form)
{
    const ChangeTarget target = Target(form, false);
    if (target.m_refusal)
        return *target.m_refusal;
    const std::int64_t account = target.m_account;
    const std::string& folder = target.m_folder;

    // Either field marks the request as one for an application. "appname" without "appaid" means
    // id 0, a new application, while a plain entry must send "aid", with "0" for a new one.
    const bool application = Has(form, "appaid") || Has(form, "appname");
    const std::string idField = application ? "appaid" : "aid";
    const std::string idText = application && !Has(form, "appaid") ? "0" : FormValue(form, idField);
    if (idText.empty())
        return Missing(idField);
    const std::optional<std::int64_t> id = ParseId(idText);
    if (!id)
        return Malformed(idField);
    if (!application && !IsHex(FormValue(form, "url")))
        return Malformed("url");

    EntryRecord entry;
    if (*id == 0)
    {
        entry.m_account = folder.empty() ? account : 0;
        entry.m_folder = folder;
        entry.m_application = application;
        entry.m_attributes = {{"fav", "0"}, {"pwprotect", "0"}, {"genpw", "0"}, {"sharedfromaid", ""}};
    }
    else
    {
        std::optional<EntryRecord> found = m_store.FindEntry(account, folder, *id, application);
        if (!found)
            return ErrorReply("SERVER_aidnotfound");
        entry = std::move(*found);
    }

    // The form is taken as the full state of what it covers: a check box it leaves out is stored
    // as "0". Attributes not named below, such as "genpw" and "sharedfromaid", and the fields of a
    // plain entry stay as loaded.
    Form& a = entry.m_attributes;
    a["name"] = FormValue(form, "name");
    a["group"] = FormValue(form, "grouping");
    a["extra"] = FormValue(form, "extra");
    a["fav"] = On(form, "fav");
    a["pwprotect"] = On(form, "pwprotect");
    a["autologin"] = On(form, "autologin");
    a["last_touch"] = std::to_string(Now());
    if (application)
    {
        a["appname"] = FormValue(form, "appname");
        // The application's first form comes whole with every save.
        entry.m_fields = ApplicationFields(form, "field");
    }
    else
    {
        a["url"] = FormValue(form, "url");
        a["username"] = FormValue(form, "username");
        a["password"] = FormValue(form, "password");
        a["basic_auth"] = FormValue(form, "basic_auth").empty() ? "0" : FormValue(form, "basic_auth");
        a["never_autofill"] = On(form, "never_autofill");
        a["sn"] = FormValue(form, "url") == secureNoteUrl ? "1" : "0";
    }

    std::int64_t saved = entry.m_id;
    if (saved == 0)
        saved = m_store.AddEntry(entry);
    else
        m_store.UpdateEntry(entry);
    return Ok("data", {{"aid", std::to_string(saved)}});
}

// Takes the entry with index 0 of an upload ("name0", "url0") and adds it as a new one to a shared
// folder, which must be given. "todelete" lists the entries to remove from the user's own vault in
// return.
Reply Service::UploadAccounts(const Form& form)
{
    const ChangeTarget target = Target(form, true);
    if (target.m_refusal)
        return *target.m_refusal;

    EntryRecord entry;
    entry.m_folder = target.m_folder;
    entry.m_application = Has(form, "appname0");
    Form& a = entry.m_attributes;
    a = {{"fav", "0"}, {"pwprotect", "0"}, {"genpw", "0"}, {"last_touch", std::to_string(Now())}};
    a["name"] = FormValue(form, "name0");
    a["extra"] = FormValue(form, "extra0");
    if (entry.m_application)
    {
        a["appname"] = FormValue(form, "appname0");
        a["group"] = FormValue(form, "group0");
        for (const char* name : {"script", "wininfo", "wintitle", "exeversion", "exehash", "fiid"})
            a[name] = FormValue(form, std::string(name) + "0");
        entry.m_fields = ApplicationFields(form, "fields0");
    }
    else
    {
        const std::string& url = FormValue(form, "url0");
        if (!IsHex(url))
            return Malformed("url0");
        a["url"] = url;
        a["sn"] = url == secureNoteUrl ? "1" : "0";
        a["group"] = FormValue(form, "grouping0");
        a["username"] = FormValue(form, "username0");
        a["password"] = FormValue(form, "password0");
        a["realm"] = FormValue(form, "realm0");
        for (int n = 0; Has(form, "fields0type" + std::to_string(n)); ++n)
        {
            const std::string index = std::to_string(n);
            const std::string& type = FormValue(form, "fields0type" + index);
            std::string value = FormValue(form, "fields0value" + index);
            std::string checked;
            // Check boxes and radio buttons travel as the value and "-1" (checked) or "-0".
            if ((type == "checkbox" || type == "radio") && value.size() >= 2 &&
                (value.ends_with("-1") || value.ends_with("-0")))
            {
                // "yes-1" becomes the value "yes" with checked "1". The mark must be read before
                // the value is cut. A text field that happens to end in "-1" stays whole, because
                // the type is tested first.
                checked = value.substr(value.size() - 1);
                value.resize(value.size() - 2);
            }
            entry.m_fields.push_back({{"name", FormValue(form, "fields0name" + index)},
                                      {"type", type},
                                      {"value", value},
                                      {"checked", checked},
                                      {"formname", FormValue(form, "fields0formname" + index)}});
        }
    }

    // A move (not a copy of an individually shared entry) removes the entry from the user's own vault.
    // The ids before a malformed piece are removed even so.
    const IdList moved = ParseIdList(FormValue(form, "todelete"));
    // The blank folder means the account's own vault, as in Target. An id not found there is
    // passed over without an error.
    for (const ListedId& listed : moved.m_ids)
        if (m_store.FindEntry(target.m_account, {}, listed.m_id, listed.m_application))
            m_store.DeleteEntry(listed.m_id);
    if (moved.m_malformed)
        return Malformed("todelete");

    const std::int64_t saved = m_store.AddEntry(entry);
    return Ok("result", {{"aid", std::to_string(saved)}});
}

Reply Service::Delete(const Form& form)
{
    const ChangeTarget target = Target(form, false);
    if (target.m_refusal)
        return *target.m_refusal;
    const std::string& ids = FormValue(form, "aid");
    if (ids.empty())
        return Missing("aid");

    // All ids are checked before anything goes, so a malformed list changes nothing.
    const IdList listed = ParseIdList(ids);
    if (listed.m_malformed)
        return Malformed("aid");
    // The reply names the entries that went; an id that is not in this vault or folder is left out.
    std::string deleted;
    for (const ListedId& id : listed.m_ids)
    {
        // The lookup must come first: DeleteEntry gets a bare id without account or folder, so
        // this is what ties the id to the vault or folder that Target approved.
        if (m_store.FindEntry(target.m_account, target.m_folder, id.m_id, id.m_application) &&
            m_store.DeleteEntry(id.m_id))
            deleted += (deleted.empty() ? "" : ",") + id.m_text;
    }
    // For "12,app7" with 12 not found, the reply has "app7", spelled as in the request. When
    // nothing went, the code is still "OK" and the id list is blank.
    return Ok("data", {{"aid", deleted}});
}

// The whole form goes into the report, "cmd" included, with the time and the peer. The reply has
// no rows, so RenderReply writes just the root element.
Reply Service::Info(const Form& form, const std::string& peer)
{
    m_store.AddReport(Now(), peer, form);
    Reply reply;
    reply.m_rc = "OK";
    return reply;
}
