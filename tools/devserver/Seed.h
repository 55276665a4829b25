#pragma once

#include <string>
#include <vector>

#include "Store.h"

// Accounts as a client creates them: the vault key and login hash are derived from the address and
// master password with the account's iteration count, every secret value is encrypted on this side,
// and only cipher texts, the hashed login hash and the account settings reach the store.

struct SeedField
{
    std::string m_name;
    std::string m_type; // "text", "password", "checkbox", ... (application fields: "" or "password")
    std::string m_value;
    std::string m_checked;
    bool m_other = false;
};

struct SeedEntry
{
    std::string m_name;
    std::string m_group; // inside a folder: relative to the folder
    std::string m_url;   // "http://sn" for a secure note
    std::string m_username;
    std::string m_password;
    std::string m_extra; // notes
    bool m_fav = false;
    bool m_pwprotect = false;
    std::string m_folder;  // id of a SeedFolder, empty for the account's own entries
    std::string m_appname; // non-empty: an application
    std::vector<SeedField> m_fields;
};

struct SeedFolder
{
    std::string m_id;
    std::string m_name;
    bool m_readOnly = false;
    bool m_fullAccess = true;
};

struct SeedAccount
{
    std::string m_email; // normalised
    std::string m_password;
    int m_iterations = 500;
    std::string m_form = "blob";
    bool m_cbc = true;
    bool m_ipRestricted = false;
    std::string m_factor;
    std::string m_yubikeyIdentity;
    bool m_yubikeyOffline = false;
    std::string m_totpSecret; // base32
    std::string m_mireloSecret;
    bool m_mireloOffline = false;
    std::string m_grid;
    std::string m_securityPrompts = "000000000";
    std::vector<SeedFolder> m_folders; // folders the account belongs to (created with it)
    std::vector<SeedEntry> m_entries;
};

// The demo seed: "demo@example.com" with about forty entries in groups, notes, an application, a
// protected entry, favourites, a shared folder and a read-only shared folder; one account per
// second factor, an IP-restricted one, one with 5000 iterations and one served as an XML document.
// Every account has the password DemoPassword.
inline constexpr const char* DemoPassword = "Brimel-demo-2026";
std::vector<SeedAccount> DemoAccounts();

// Creates the account with its entries and folders. False (and nothing written) when the address
// is taken or the store fails.
bool Enrol(Store& store, const SeedAccount& account, std::string& error);

// Enrols every demo account that is not in the store yet; true when all are there afterwards.
bool SeedDemo(Store& store, std::string& error);
