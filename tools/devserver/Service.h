#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "FormCoding.h"
#include "Reply.h"
#include "Store.h"

// The commands of the service, each taking the request's form fields and giving the reply document.
// One request at a time works on the store, inside one transaction.
//
// Error codes besides those the client knows: "SERVER_badrequest" (a missing or malformed field, or
// a body that is not a form; root attribute "desc" names the problem), "SERVER_unknowncmd",
// "SERVER_notloggedin" (no valid "wxsessid"), "SERVER_notmember", "SERVER_readonly",
// "SERVER_aidnotfound", "SERVER_notenabled", "SERVER_otpwrong", "SERVER_storeerror".

using Clock = std::function<std::int64_t()>; // seconds since 1970

struct ServiceOptions
{
    std::string m_yubikeyConstant; // empty: YubikeyConstant()
    Clock m_clock;                 // empty: the system clock
    // Called with each request's command (never its other fields) before it is handled: the
    // request log that shows which requests a client made.
    std::function<void(const std::string& command)> m_onRequest;
};

// Failed log-ins: this many within the window block the account for the block time.
constexpr int MaxFailures = 5;
constexpr std::int64_t FailureWindowSeconds = 300;
constexpr std::int64_t BlockSeconds = 300;

// The grid: columns "A" to "J", rows 0 to 9, one character per cell, row by row.
constexpr const char* GridColumns = "ABCDEFGHIJ";
constexpr std::size_t GridRows = 10;
constexpr std::size_t GridSize = 100;

// The character of the grid cell named like "C4", or 0 for a name outside the grid.
char GridCell(const std::string& grid, const std::string& coordinate);

// A YubiKey one-time password as the service accepts it: 44 modhex characters whose first 12 are
// the key's identity. The one-time part itself is not validated (there is no YubiKey validation
// service here).
bool YubikeyOtpMatches(const std::string& otp, const std::string& identity);

class Service
{
  public:
    Service(Store& store, ServiceOptions options);

    // `peer` is the client's address, kept with diagnostic reports. A form without "cmd" or with an
    // unknown one gets an error reply; nothing here throws.
    Reply Handle(const Form& form, const std::string& peer);

    std::int64_t Now() const { return m_clock(); }

  private:
    Reply Dispatch(const Form& form, const std::string& peer);
    Reply GetData(const Form& form);
    Reply VerifyOtp(const Form& form, const std::string& command);
    Reply Update(const Form& form);
    Reply UploadAccounts(const Form& form);
    Reply Delete(const Form& form);
    Reply Info(const Form& form, const std::string& peer);

    // Counts a failed log-in; true when it blocked the account.
    bool RecordFailure(std::int64_t account);
    std::string NewGridChallenge(std::int64_t account);
    bool CheckSecondFactor(const AccountRecord& account, const std::string& value, bool yubikeyForm);
    std::optional<std::int64_t> SessionAccount(const Form& form);
    // Where a change goes: the session's account and the folder named by "sharedfolderid" (empty: the
    // account's own vault), or the reply that refuses the change.
    struct ChangeTarget
    {
        std::int64_t m_account = 0;
        std::string m_folder;
        std::optional<Reply> m_refusal;
    };
    ChangeTarget Target(const Form& form, bool folderRequired);

    Store& m_store;
    std::string m_yubikeyConstant;
    Clock m_clock;
    std::function<void(const std::string&)> m_onRequest;
    std::mutex m_lock;
};
