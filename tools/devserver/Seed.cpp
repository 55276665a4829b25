/*
 * Creates complete accounts in the store, encrypting everything on this side much as a client
 * would, because the store is given ciphertext and a login verifier instead of the master
 * password. DemoAccounts describes the accounts as plain data and Enrol turns one description into
 * records; SeedDemo runs the two together. The keys form a chain: the password gives the vault
 * key, which encrypts personal entries and the RSA private key; the RSA pair protects each folder
 * key, and a folder key encrypts the entries of its folder. Encryption mode and iteration count
 * are process-wide, so enrolments must not overlap.
 */
#include "Seed.h"

#include "Secrets.h"
#include "VaultRender.h"
#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "crypto/KeyDerivation.h"
#include "vault/SecretText.h"

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/modes.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>

namespace
{
// Encrypt follows the installed CBC mode source and the process-wide iteration count; both are set
// for one account and put back afterwards.
class EnrolMode
{
  public:
    // The old count is saved in the initialiser list, before the body replaces it.
    EnrolMode(bool cbc, int iterations) : m_iterations(IterationCount())
    {
        SetCbcModeSource([cbc] { return cbc; });
        SetIterationCount(iterations);
    }
    ~EnrolMode()
    {
        // Only the count returns to its earlier value; the mode source is cleared, whatever was
        // installed before. Running in the destructor covers the early returns of Enrol too.
        SetCbcModeSource(nullptr);
        SetIterationCount(m_iterations);
    }
    // A copy would undo the settings a second time, possibly in the middle of another enrolment.
    EnrolMode(const EnrolMode&) = delete;
    EnrolMode& operator=(const EnrolMode&) = delete;

  private:
    std::int32_t m_iterations;
};

// Empty text stays empty, so a blank field is stored as blank and not as the ciphertext of
// nothing.
std::string Enc(std::string_view key, const std::string& plain)
{
    return plain.empty() ? std::string() : Encrypt(key, plain);
}

// Both halves are DER encodings as hexadecimal digits. The private one is kept in a SecureString
// until EncryptPrivateKey has used it.
struct RsaPair
{
    SecureString m_privateHex;
    std::string m_publicHex;
};

RsaPair MakeRsaPair()
{
    CryptoPP::AutoSeededRandomPool random;
    CryptoPP::RSA::PrivateKey privateKey;
    privateKey.GenerateRandomWithKeySize(random, 2048);
    CryptoPP::RSA::PublicKey publicKey(privateKey);
    RsaPair pair;
    // The queue takes the DER output because its length is not known beforehand. The buffer is
    // sized from it before Get, which empties the queue.
    CryptoPP::ByteQueue der;
    privateKey.Save(der);
    SecureBytes derBytes(static_cast<std::size_t>(der.CurrentSize()));
    der.Get(derBytes.data(), derBytes.size());
    static const char digits[] = "0123456789abcdef";
    for (unsigned char byte : derBytes)
    {
        pair.m_privateHex += digits[byte >> 4];
        pair.m_privateHex += digits[byte & 15];
    }
    std::string publicDer;
    CryptoPP::StringSink publicSink(publicDer);
    publicKey.Save(publicSink);
    // The public key needs no protected buffer. EncryptForMember decodes and loads this same
    // encoding.
    pair.m_publicHex = bin2hex(publicDer);
    return pair;
}

// The "PRIK" value: the marked private-key text under AES-256-CBC with the vault key, IV = the key's
// first 16 bytes, as hexadecimal digits.
std::string EncryptPrivateKey(const SecureString& privateHex, std::string_view keyText)
{
    // The 64 digits of the key text become 32 bytes, which is what selects AES-256. The cipher
    // takes its IV from the pointer passed as third argument and reads one block of 16 bytes
    // there.
    const SecureBytes key = LibraryHexDecode(keyText);
    const SecureString plain = "KorvatinPrivateKey<" + privateHex + ">KorvatinPrivateKey";
    std::string cipher;
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption encryption(key.data(), key.size(), key.data());
    // The filter pads the text to whole 16-byte blocks by default. Each Crypto++ filter owns the
    // object attached to it, so the ones made with new are not deleted here.
    CryptoPP::StringSource(
        reinterpret_cast<const CryptoPP::byte*>(plain.data()), plain.size(), true,
        new CryptoPP::StreamTransformationFilter(encryption, new CryptoPP::StringSink(cipher)));
    return bin2hex(cipher);
}

// The folder key text under the member's public key (RSAES-OAEP with SHA-1), hexadecimal.
std::string EncryptForMember(std::string_view folderKey, const std::string& publicHex)
{
    // Must be the public half as MakeRsaPair wrote it; Load throws when the bytes are not such a
    // key.
    const SecureBytes der = LibraryHexDecode(publicHex);
    CryptoPP::RSA::PublicKey publicKey;
    CryptoPP::ArraySource source(der.data(), der.size(), true);
    publicKey.Load(source);
    // With a 2048-bit key and SHA-1, OAEP takes at most 256 - 2 * 20 - 2 = 214 bytes, so the 64
    // characters of a folder key fit in one operation. The result is 256 bytes, or 512 digits, and
    // differs on each call because the padding is random.
    CryptoPP::RSAES_OAEP_SHA_Encryptor encryptor(publicKey);
    CryptoPP::AutoSeededRandomPool random;
    std::string cipher;
    CryptoPP::StringSource(
        reinterpret_cast<const CryptoPP::byte*>(folderKey.data()), folderKey.size(), true,
        new CryptoPP::PK_EncryptorFilter(random, encryptor, new CryptoPP::StringSink(cipher)));
    return bin2hex(cipher);
}

// `key` must be the one that belongs to the entry: the folder's key for a shared entry, otherwise
// the account's vault key. Enrol makes that choice.
EntryRecord MakeEntry(const SeedEntry& seed, std::string_view key, std::int64_t account)
{
    EntryRecord entry;
    // A shared entry belongs to its folder, not to one account, so its account number is 0 and
    // members reach it through the folder.
    entry.m_account = seed.m_folder.empty() ? account : 0;
    entry.m_folder = seed.m_folder;
    entry.m_application = !seed.m_appname.empty();
    Form& a = entry.m_attributes;
    a["name"] = Enc(key, seed.m_name);
    a["group"] = Enc(key, seed.m_group);
    a["extra"] = Enc(key, seed.m_extra);
    a["fav"] = seed.m_fav ? "1" : "0";
    a["pwprotect"] = seed.m_pwprotect ? "1" : "0";
    a["last_touch"] = "1765800000";
    a["autologin"] = "0";
    // An application has no address or web form, so this branch returns before those attributes
    // are set. Any m_fields of the seed are not used for it.
    if (entry.m_application)
    {
        a["appname"] = seed.m_appname;
        a["wintitle"] = seed.m_name;
        a["exeversion"] = "1.0";
        // An application's user name and password are its fields: the one without a type and the
        // password field.
        entry.m_fields.push_back({{"id", "1"}, {"type", ""}, {"value", Enc(key, seed.m_username)}});
        entry.m_fields.push_back({{"id", "2"}, {"type", "password"}, {"value", Enc(key, seed.m_password)}});
        return entry;
    }
    // The address is only hex-coded, not encrypted; the attributes around it that hold user data
    // go through Enc.
    a["url"] = bin2hex(seed.m_url);
    // A secure note is recognised by exactly this address, which is the one Note sets.
    a["sn"] = seed.m_url == "http://sn" ? "1" : "0";
    a["username"] = Enc(key, seed.m_username);
    a["password"] = Enc(key, seed.m_password);
    a["genpw"] = "0";
    a["never_autofill"] = "0";
    a["basic_auth"] = "0";
    for (const SeedField& field : seed.m_fields)
    {
        // Only the types named by IsEncryptedFieldType are encrypted; the value of any other type
        // is stored as given.
        entry.m_fields.push_back(
            {{"name", field.m_name},
             {"type", field.m_type},
             {"value", IsEncryptedFieldType(field.m_type) ? Enc(key, field.m_value) : field.m_value},
             {"checked", field.m_checked},
             {"formname", "login"},
             {"otherfield", field.m_other ? "1" : "0"}});
    }
    return entry;
}

// Members not named here, such as m_pwprotect, keep their defaults and are set by the caller
// afterwards. Designated initialisers must follow the order of declaration in SeedEntry.
SeedEntry Site(const char* name, const char* group, const char* url, const char* user, const char* password,
               const char* extra = "", bool fav = false)
{
    return {.m_name = name,
            .m_group = group,
            .m_url = url,
            .m_username = user,
            .m_password = password,
            .m_extra = extra,
            .m_fav = fav,
            .m_folder = {},
            .m_appname = {},
            .m_fields = {}};
}

// A note is a site with a fixed address and its text in the extra field, so MakeEntry needs no
// separate case for it.
SeedEntry Note(const char* name, const char* group, const char* text)
{
    return Site(name, group, "http://sn", "", "", text);
}

SeedEntry WithLoginForm(SeedEntry entry)
{
    // Replaces any fields and copies the user name and password as they are now, so both must be
    // set before the call.
    entry.m_fields = {{"login", "text", entry.m_username, "", false},
                      {"passwd", "password", entry.m_password, "", false},
                      {"remember", "checkbox", "on", "1", false}};
    return entry;
}

// Takes the entry by value and returns the changed copy, so it can wrap Site or Note directly. The
// id must be one of the account's folders or Enrol refuses the account.
SeedEntry InFolder(SeedEntry entry, const char* folder)
{
    entry.m_folder = folder;
    return entry;
}

// The values are chosen to be awkward as well as plausible: markup characters as in
// "pg&stage<2026>", line breaks and quotes in notes, umlauts, and groups with a backslash.
// Changing them to simpler text would take away that coverage of escaping and encoding.
std::vector<SeedEntry> DemoEntries()
{
    std::vector<SeedEntry> entries = {
        WithLoginForm(Site("Mailbox", "Email", "https://mail.example.com/login", "demo@example.com",
                           "Tq7#vR2m!pLx9", "Main personal address", true)),
        Site("Work mail", "Email", "https://outlook.example.org/", "j.doe@corp.example.org",
             "Winter-Harbor-42"),
        Site("Old ISP mail", "Email", "http://webmail.isp.example.net/", "jdoe1987", "sunflower87"),
        Site("GitHub", "Work\\Development", "https://github.com/login", "jdoe-dev", "gh_8Fq2!xZr0wLm",
             "Recovery codes in the secure note \"GitHub recovery\"", true),
        Site("GitLab", "Work\\Development", "https://gitlab.example.org/users/sign_in", "jdoe",
             "Gl-4471-kappa"),
        Site("Jenkins", "Work\\Servers", "https://ci.example.org/", "admin", "J3nk!ns-2026"),
        Site("Staging database", "Work\\Servers", "https://db-staging.example.org:8443/", "dbadmin",
             "pg&stage<2026>", "Port 8443, VPN required"),
        Site("Router", "Home", "http://192.168.1.1/", "admin", "r0uter-Pa55"),
        Site("Printer", "Home", "http://192.168.1.20/", "admin", "hp-laserjet"),
        Site("Facebook", "Social", "https://www.facebook.com/", "jane.doe.1987", "Fb$2026demo"),
        Site("Mastodon", "Social", "https://mastodon.example.social/auth/sign_in", "@janedoe",
             "toot-toot-99"),
        Site("LinkedIn", "Social", "https://www.linkedin.com/login", "demo@example.com", "L1nked-Demo!"),
        Site("Amazon", "Shopping", "https://www.amazon.com/ap/signin", "demo@example.com", "Amz-Prime-7781",
             "", true),
        Site("eBay", "Shopping", "https://signin.ebay.com/", "janedoe_87", "3bay-bid-win"),
        Site("Bücherstube Köln", "Shopping", "https://www.buecherstube.example.de/konto", "jane.doe",
             "Grüße-aus-Köln", "Kundennummer 40711"),
        Site("Home bank", "Banking", "https://online.bank.example.com/", "87654321", "8472-1190-XY",
             "Card PIN is NOT stored here"),
        Site("Credit card", "Banking", "https://cards.example.com/login", "jdoe87", "Visa*Platinum*26"),
        Site("PayPal", "Banking", "https://www.paypal.com/signin", "demo@example.com", "PayPal-Demo-55"),
        Site("Netflix", "Entertainment", "https://www.netflix.com/login", "demo@example.com",
             "movie-night-2026", "", true),
        Site("Spotify", "Entertainment", "https://accounts.spotify.com/login", "janedoe", "Spot1fy!Beats"),
        Site("Steam", "Entertainment", "https://store.steampowered.com/login/", "jdoe_gamer",
             "St3am-Library#1"),
        Site("Airline miles", "Travel", "https://www.airline.example.com/miles", "MM 4471 2290",
             "Fly-High-2026"),
        Site("Hotel rewards", "Travel", "https://rewards.hotel.example.com/", "demo@example.com",
             "Sleep-Well-7"),
        Site("Rail pass", "Travel", "https://tickets.rail.example.eu/", "jdoe", "Zug-fährt-ab"),
        Site("Wikipedia", "", "https://en.wikipedia.org/wiki/Special:UserLogin", "JaneDoe", "wiki-Edits-500"),
        Site("News site", "", "https://news.example.com/login", "jdoe", "headline!!"),
        Site("Weather forum", "", "http://forum.weather.example.net/", "stormchaser", "cumulus-12"),
        Note("GitHub recovery", "Work\\Development",
             "Recovery codes:\n1a2b3-c4d5e\n6f7g8-h9i0j\n\"Keep offline\" & <private>"),
        Note("Passport", "Travel", "Passport no. X1234567\nExpires 2031-04-30\nIssued in Köln"),
        Note("Wi-Fi at home", "Home", "SSID: DoeNet\nKey: correct-horse-battery-staple"),
        Note("Safe combination", "", "32 - 17 - 5"),
        Note("Insurance", "Banking", "Policy 99-1234-5678\nHotline +1 555 0100"),
    };

    // An entry that asks for the master password again before it shows its password.
    SeedEntry protectedEntry = Site("Crypto wallet", "Banking", "https://wallet.example.com/", "satoshi_fan",
                                    "seed: abandon ability able about", "Hardware wallet backup", true);
    protectedEntry.m_pwprotect = true;
    entries.push_back(protectedEntry);

    SeedEntry application =
        Site("Accounting desktop", "Work", "", "jdoe", "Ledger-2026!", "Licence in the drawer");
    // Setting the application name is what makes MakeEntry take its application branch; the
    // entry's name then also serves as the window title.
    application.m_appname = "accounting.exe";
    entries.push_back(application);

    // The ids "7001" and "7002" used from here on must match the folders DemoAccounts gives the
    // demo account.
    entries.push_back(InFolder(
        Site("Marketing Twitter", "Social", "https://twitter.com/login", "@examplecorp", "Tw33t-Team-26"),
        "7001"));
    entries.push_back(InFolder(
        Site("Analytics", "", "https://analytics.example.com/", "marketing@example.org", "Graphs-Up-26"),
        "7001"));
    entries.push_back(
        InFolder(Note("Brand guidelines", "", "Colours: #0055AA, #FFFFFF\nFont: Source Sans"), "7001"));
    entries.push_back(InFolder(
        Site("Payroll portal", "", "https://payroll.example.org/", "finance-ro", "Pay-Day-2026"), "7002"));
    entries.push_back(InFolder(
        Site("Tax office", "Government", "https://tax.example.gov/", "EX-4471", "Tax-Return-26"), "7002"));
    return entries;
}

// The mailbox has to stay first, because the legacy account in DemoAccounts adds a login form to
// entry 0.
std::vector<SeedEntry> SmallEntries()
{
    return {Site("Mailbox", "Email", "https://mail.example.com/login", "user@example.com", "Tq7#vR2m!pLx9"),
            Site("Bank", "Banking", "https://online.bank.example.com/", "12345678", "8472-1190-XY"),
            Note("Recovery note", "", "Spare codes: 1111 2222 3333")};
}

// A fixed grid so that the demo can be followed from the README: 100 characters, row by row.
const char* const demoGrid = "K7M2Q9X4B1"
                             "T5R8W3N6F0"
                             "H2J9P4L7C1"
                             "Z6V3D8G5S2"
                             "Y4A1E7U9M3"
                             "Q8X5K2B6T0"
                             "N3F9R1W4H7"
                             "C5L2P8J6Z1"
                             "G9S4D7V3Y2"
                             "U6E1A5M8Q4";

// An account with the small vault and the second factor `factor`, whose secret goes where that factor
// keeps it: the YubiKey's identity, the TOTP or Mirelo secret, or the grid. `offline`: the factor
// allows the offline copy.
SeedAccount FactorAccount(const char* email, const std::string& factor, const char* secret = "",
                          bool offline = false)
{
    SeedAccount account;
    account.m_email = email;
    account.m_password = DemoPassword;
    account.m_factor = factor;
    account.m_entries = SmallEntries();
    // A factor that matches no branch stores no secret. `offline` has an effect only for "yubikey"
    // and "mirelo" and is ignored for the others.
    if (factor == "yubikey")
    {
        account.m_yubikeyIdentity = secret;
        account.m_yubikeyOffline = offline;
    }
    else if (factor == "googleauth")
    {
        account.m_totpSecret = secret;
    }
    else if (factor == "mirelo")
    {
        account.m_mireloSecret = secret;
        account.m_mireloOffline = offline;
    }
    else if (factor == "grid")
    {
        account.m_grid = secret;
    }
    return account;
}
} // namespace

// Builds the list anew on each call and touches no store. Every account uses DemoPassword, and the
// addresses must differ, since SeedDemo skips one that is already taken.
std::vector<SeedAccount> DemoAccounts()
{
    std::vector<SeedAccount> accounts;

    SeedAccount demo;
    demo.m_email = "demo@example.com";
    demo.m_password = DemoPassword;
    demo.m_securityPrompts = "000100000";
    // This is the only demo account with folders, and so the only one for which Enrol generates an
    // RSA pair.
    demo.m_folders = {{"7001", "Marketing Team", false, true}, {"7002", "Finance (read-only)", true, false}};
    demo.m_entries = DemoEntries();
    accounts.push_back(demo);

    accounts.push_back(FactorAccount("yubikey@example.com", "yubikey", "cccccchkvtrl", true));
    accounts.push_back(FactorAccount("yubikey-online@example.com", "yubikey", "ccccccbnlrgd"));
    // TOTP and Mirelo secrets are Base32 text, the form that the "totp" command decodes to compute
    // a code.
    accounts.push_back(FactorAccount("googleauth@example.com", "googleauth", "JBSWY3DPEHPK3PXP"));
    accounts.push_back(FactorAccount("mirelo@example.com", "mirelo", "KRUGS4ZANFZSA3LJOJSWY3ZA"));
    accounts.push_back(
        FactorAccount("mirelo-offline@example.com", "mirelo", "MFRGGZDFMZTWQ2LKNNWG23TP", true));
    accounts.push_back(FactorAccount("grid@example.com", "grid", demoGrid));

    SeedAccount restricted = FactorAccount("iprestricted@example.com", "");
    restricted.m_ipRestricted = true;
    accounts.push_back(restricted);

    SeedAccount slow = FactorAccount("slow@example.com", "");
    // Enrol derives the key with this count and also records it in the account, so the two always
    // agree.
    slow.m_iterations = 5000;
    accounts.push_back(slow);

    // Combines the "xml" form with encryption outside CBC mode: during its enrolment the mode
    // source answers false, so every Encrypt call for its entries follows that.
    SeedAccount legacy = FactorAccount("legacy@example.com", "");
    legacy.m_form = "xml";
    legacy.m_cbc = false;
    legacy.m_entries[0] = WithLoginForm(legacy.m_entries[0]);
    accounts.push_back(legacy);
    return accounts;
}

// Returns false with `error` set on each refusal. Those paths leave without calling Commit, which
// is reached only after all records of the account have been added.
bool Enrol(Store& store, const SeedAccount& seed, std::string& error)
{
    Store::Transaction transaction(store);
    if (store.FindAccount(seed.m_email))
    {
        error = "the address " + seed.m_email + " is already taken";
        return false;
    }
    // Checked before EnrolMode, so an unusable count never becomes the process-wide setting.
    if (seed.m_iterations < 1)
    {
        error = "the iteration count must be at least 1";
        return false;
    }

    // Has to precede DeriveKeyHex, which receives no count and uses the process-wide one. It stays
    // in force to the end of the function, because the entries are encrypted last.
    EnrolMode mode(seed.m_cbc, seed.m_iterations);
    const wxString email = wxString::FromUTF8(seed.m_email);
    const wxString password = wxString::FromUTF8(seed.m_password);
    const wxString keyText = DeriveKeyHex(email, password);
    // `key` is only a view into this buffer, so the buffer must live as long as the view is used.
    // The key is passed around as its hexadecimal text.
    const SecureString keyBytes = Utf8Secret(keyText);
    const std::string_view key(keyBytes.data(), keyBytes.size());

    AccountRecord account;
    account.m_email = seed.m_email;
    account.m_iterations = seed.m_iterations;
    account.m_form = seed.m_form;
    account.m_cbc = seed.m_cbc;
    // The salt must be set before the next statement, which reads it. 16 random bytes give 32
    // digits.
    account.m_salt = RandomHex(16);
    // The login hash is derived from the same address, key and password a client has, so a later
    // login can be checked by computing the verifier again with the stored salt.
    account.m_verifier =
        LoginVerifier(DeriveLoginHash(email, keyText, password).utf8_string(), account.m_salt);
    account.m_ipRestricted = seed.m_ipRestricted;
    account.m_factor = seed.m_factor;
    account.m_yubikeyIdentity = seed.m_yubikeyIdentity;
    account.m_yubikeyOffline = seed.m_yubikeyOffline;
    account.m_totpSecret = seed.m_totpSecret;
    account.m_mireloSecret = seed.m_mireloSecret;
    account.m_mireloOffline = seed.m_mireloOffline;
    account.m_mireloPassword = seed.m_factor == "mirelo" ? RandomHex(32) : std::string();
    account.m_otpKey = RandomHex(32);
    account.m_grid = seed.m_grid;
    account.m_securityPrompts = seed.m_securityPrompts;

    RsaPair pair;
    // Generating a 2048-bit pair is slow and only folder keys need it, so accounts without folders
    // skip it. The member loop below runs only when there are folders, so it always finds the pair
    // filled.
    if (!seed.m_folders.empty())
    {
        pair = MakeRsaPair();
        account.m_prik = EncryptPrivateKey(pair.m_privateHex, key);
        account.m_publicKey = pair.m_publicHex;
    }
    // The id returned here links members and personal entries to the account, so the account is
    // added first.
    const std::int64_t id = store.AddAccount(account);

    // Keeps each folder's key by its id for the entries that follow; a folder must therefore be
    // handled before its entries.
    std::map<std::string, SecureString> folderKeys;
    for (const SeedFolder& folder : seed.m_folders)
    {
        const SecureString folderKey = RandomKeyText();
        folderKeys[folder.m_id] = folderKey;
        store.AddFolder(folder.m_id,
                        Encrypt(std::string_view(folderKey.data(), folderKey.size()), folder.m_name));
        // The member's copy of the folder key is readable only with the private key, which was
        // itself stored under the vault key above.
        store.AddMember(
            folder.m_id, id,
            EncryptForMember(std::string_view(folderKey.data(), folderKey.size()), pair.m_publicHex),
            folder.m_readOnly, folder.m_fullAccess);
    }
    for (const SeedEntry& entry : seed.m_entries)
    {
        // Without this check the lookup below would create a blank key for the missing folder.
        // With the folders "7001" and "7002", an entry in "7003" ends the enrolment here.
        if (!entry.m_folder.empty() && !folderKeys.count(entry.m_folder))
        {
            error = "an entry names the unknown folder " + entry.m_folder;
            return false;
        }
        // For a personal entry this lookup yields a blank key that goes unused: the condition
        // below picks the vault key instead.
        const SecureString& folderKey = folderKeys[entry.m_folder];
        store.AddEntry(MakeEntry(
            entry, entry.m_folder.empty() ? key : std::string_view(folderKey.data(), folderKey.size()), id));
    }
    if (!transaction.Commit())
    {
        error = "the data file could not be written";
        return false;
    }
    return true;
}

bool SeedDemo(Store& store, std::string& error)
{
    for (const SeedAccount& account : DemoAccounts())
    {
        // Accounts that already exist are left as they are, even if they were changed, so seeding
        // the same file again only adds the missing ones.
        if (store.FindAccount(account.m_email))
            continue;
        // Each account has its own transaction. The first failure stops the loop, and accounts
        // committed before it remain.
        if (!Enrol(store, account, error))
            return false;
    }
    return true;
}
