#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FormCoding.h"

struct sqlite3;
struct sqlite3_stmt;

// The service's state in one SQLite file: accounts with their settings and second factors, the
// entries as cipher texts, shared folders and their members, failed log-ins, sessions and diagnostic
// reports. Every statement takes bound parameters. A failed statement marks the store failed until
// the surrounding transaction ends, which then rolls back.

struct AccountRecord
{
    std::int64_t m_id = 0;
    std::string m_email; // normalised address
    int m_iterations = 500;
    std::string m_form = "blob"; // the vault form served: "blob" or "xml"
    bool m_cbc = true;           // the vault's entries are CBC cipher texts
    std::string m_version = "1"; // "accts_version"
    std::string m_salt;          // hexadecimal, per account
    std::string m_verifier;      // the login hash hashed again with the salt
    std::string m_prik;          // the private key under the vault key ("PRIK" value)
    std::string m_publicKey;     // hexadecimal DER, to share folders with the account
    bool m_ipRestricted = false;
    std::string m_factor; // "", "yubikey", "googleauth", "mirelo" or "grid"
    std::string m_yubikeyIdentity;
    bool m_yubikeyOffline = false;
    std::string m_totpSecret;   // base32 (Google Authenticator)
    std::string m_mireloSecret; // base32
    bool m_mireloOffline = false;
    std::string m_mireloPassword; // 64 characters, the key of the offline copy
    std::string m_otpKey;         // "otpsecretenckey"
    std::string m_grid;           // GridSize single characters, row by row
    std::string m_securityPrompts = "000000000";
};

struct EntryRecord
{
    std::int64_t m_id = 0;      // "aid", or "appaid" of an application
    std::int64_t m_account = 0; // owner; 0 for entries of a shared folder
    std::string m_folder;       // shared folder id, empty for the account's own entries
    bool m_application = false;
    Form m_attributes; // cipher texts, hexadecimal URL and plain flags as the blob carries them
    std::vector<Form> m_fields;
};

struct Membership
{
    std::string m_folder;
    std::string m_nameCipher;   // folder name under the folder key
    std::string m_encryptedKey; // folder key under the member's RSA key, hexadecimal
    bool m_readOnly = false;
    bool m_fullAccess = true;
};

struct ReportRecord
{
    std::int64_t m_id = 0;
    std::int64_t m_time = 0;
    std::string m_peer;
    Form m_fields;
};

class Store
{
  public:
    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens or creates the file and its tables. False with `error` set when that fails.
    bool Open(const std::string& path, std::string& error);

    // BEGIN IMMEDIATE; Commit ends it (or rolls back after a failed statement); the destructor
    // rolls back an unfinished one.
    class Transaction
    {
      public:
        explicit Transaction(Store& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        bool Commit();
        bool IsOpen() const { return m_open; }

      private:
        Store& m_store;
        bool m_open = false;
    };

    std::optional<AccountRecord> FindAccount(const std::string& email);
    std::optional<AccountRecord> FindAccount(std::int64_t id);
    std::int64_t AddAccount(const AccountRecord& account);

    std::int64_t BlockedUntil(std::int64_t account);
    void SetBlockedUntil(std::int64_t account, std::int64_t until);
    void AddFailure(std::int64_t account, std::int64_t at);
    int CountFailuresSince(std::int64_t account, std::int64_t since);
    void ClearFailures(std::int64_t account);
    std::string GridChallenge(std::int64_t account);
    void SetGridChallenge(std::int64_t account, const std::string& challenge);

    void AddFolder(const std::string& id, const std::string& nameCipher);
    void AddMember(const std::string& folder, std::int64_t account, const std::string& encryptedKey,
                   bool readOnly, bool fullAccess);
    std::vector<Membership> Memberships(std::int64_t account);
    std::optional<Membership> FindMembership(std::int64_t account, const std::string& folder);

    // The account's own entries (`folder` empty) or the folder's entries, in id order.
    std::vector<EntryRecord> Entries(std::int64_t account, const std::string& folder);
    std::optional<EntryRecord> FindEntry(std::int64_t account, const std::string& folder, std::int64_t id,
                                         bool application);
    std::int64_t AddEntry(const EntryRecord& entry); // the new id; 0 on failure
    void UpdateEntry(const EntryRecord& entry);
    bool DeleteEntry(std::int64_t id); // true when a row went

    void AddSession(const std::string& id, std::int64_t account, std::int64_t at);
    std::optional<std::int64_t> SessionAccount(const std::string& id);

    void AddReport(std::int64_t at, const std::string& peer, const Form& fields);
    std::vector<ReportRecord> Reports();

    bool Failed() const { return m_failed; }

  private:
    class Statement;
    bool Execute(const char* sql);
    void Fail(const char* what);

    sqlite3* m_db = nullptr;
    bool m_failed = false;
};
