// The service in this process, driven over HTTP, with a clock the tests move: log-in replies, second
// factors, blacklisting, the editing commands and the reports.

#include "DevserverTestSupport.h"

#include "Secrets.h"
#include "crypto/Base32.h"
#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "crypto/Sha2.h"
#include "crypto/Totp.h"
#include "ground/Diagnostics.h"
#include "vault/VaultParser.h"

#include "vault/YubikeyOffline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

using namespace DevserverTest;

namespace
{
// Gives each test its own server on its own copy of the demo seed, so wrong log-ins, edits and
// clock changes do not reach other tests. The helpers build the requests of the client and leave
// judging the replies to the tests.
class ServiceTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The running test's name goes into the data file name.
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        m_server = std::make_unique<LocalServer>(SeededDataFile("service-" + name));
        // Clears entries left by earlier tests, because ExpectNoReports treats whatever is
        // buffered as a failure.
        Diagnostics::ResetForTests();
    }
    // Some tests fix the cipher mode. Undoing it here also works when an ASSERT has ended the test
    // early.
    void TearDown() override { SetCbcModeSource(nullptr); }

    std::string Base() const { return m_server->Base(); }

    ParsedReply Login(const std::string& email, Fields extra = {}, int iterations = 500)
    {
        Fields fields = LoginFields(email, Derive(email, DemoPassword, iterations).m_hash, iterations);
        // Fields in extra replace those of the normal log-in or add to them.
        for (auto& [key, value] : extra)
            fields[key] = value;
        return Call(Base(), fields);
    }

    // The demo account's log-in with a wrong hash.
    static Fields WrongLogin() { return LoginFields("demo@example.com", std::string(64, 'a'), 500); }

    // `count` wrong log-ins, each refused as such, the clock moved by `pause` seconds after each.
    void WrongLogins(int count, std::int64_t pause = 0)
    {
        for (int i = 0; i < count; ++i)
        {
            // The reply must be "SERVER_passwordwrong" each time, so the helper fits only below
            // the limit at which the service starts to answer "SERVER_blacklisted".
            EXPECT_EQ(Call(Base(), WrongLogin()).m_rc, "SERVER_passwordwrong") << i;
            // The clock also moves after the last attempt. WrongLogins(4, 30) therefore ends 120
            // seconds after it began, not 90.
            m_server->Advance(pause);
        }
    }

    // The re-sent log-in after a second-factor prompt: no "uuid", no "iterations".
    ParsedReply Resend(const std::string& email, const std::string& yubikey, const std::string& mirelo,
                       const std::string& grid)
    {
        // The factors a test does not use are sent as empty strings. The hash is derived with 500
        // iterations, so the helper suits accounts with that count.
        return Call(Base(), {{"cmd", "brimelgetdata"},
                             {"email", email},
                             {"passwordhash", Derive(email, DemoPassword, 500).m_hash},
                             {"yubikeyotp", yubikey},
                             {"mirelootp", mirelo},
                             {"gridresponse", grid},
                             {"mobile", "1"},
                             {"requestsrc", "brimel"},
                             {"hasplugin", "2.0.2"}});
    }

    std::string Totp(const std::string& base32, std::int64_t at)
    {
        std::string secret;
        // The seed holds the secret as Base32 text, while the code is computed from the decoded
        // bytes.
        EXPECT_TRUE(Base32Decode(base32, secret));
        return TotpCode(secret, at);
    }

    std::unique_ptr<LocalServer> m_server;
};

// The parser found every attribute it expects and nothing it had to complain about.
void ExpectNoReports()
{
    for (const wxString& entry : Diagnostics::BufferedEntries())
        ADD_FAILURE() << entry.utf8_string();
}

// Plays the user with the printed grid: looks up each asked cell and returns the characters, a
// comma after each one, the last included.
std::string GridAnswer(const std::string& grid, const std::string& challenge)
{
    std::string answer;
    std::istringstream cells(challenge); // coordinates such as "B3", one space apart
    for (std::string cell; cells >> cell;)
    {
        // The letter is the column and the digit the row, ten cells to a row. "B3" is column 1 in
        // row 3, so index 3 * 10 + 1 = 31.
        const std::size_t column = std::string("ABCDEFGHIJ").find(cell[0]);
        answer += grid[static_cast<std::size_t>(cell[1] - '0') * 10 + column];
        answer += ',';
    }
    return answer;
}
} // namespace

TEST_F(ServiceTest, DemoLogInGivesTheVaultAndTheAccountSettings)
{
    Vault vault;
    Fields data;
    ASSERT_TRUE(LoginAndParse(Base(), "demo@example.com", 500, vault, &data));
    EXPECT_EQ(Describe(vault), Describe(SeedAccountOf("demo@example.com"), false));
    // The parser may accept a vault and still have noted something odd about it. This turns such
    // notes into failures.
    ExpectNoReports();
    EXPECT_GT(data["server_sessionid"].size(), 25u);
    EXPECT_TRUE(data["xml"].starts_with("KVB64"));
    for (const char* name : {"yubikeyenabled", "mireloenabled", "yubikeyofflineok", "mireloofflineok"})
        EXPECT_EQ(data[name], "0") << name;
    // These attributes must be present even though the account uses no second factor. Their values
    // are not compared.
    for (const char* name : {"yubikeypasswordhash", "mirelopassword", "otpsecretenckey"})
        EXPECT_TRUE(data.count(name)) << name;

    // The folders: one writable, one read-only whose entries are marked as shared to the user.
    ASSERT_EQ(vault.m_shares.size(), 2u);
    EXPECT_EQ(vault.m_shares[0].m_name, "Marketing Team");
    EXPECT_FALSE(vault.m_shares[0].m_readOnly);
    EXPECT_EQ(vault.m_shares[1].m_name, "Finance (read-only)");
    EXPECT_TRUE(vault.m_shares[1].m_readOnly);
    EXPECT_TRUE(vault.m_cbcMode);
    EXPECT_TRUE(vault.SecurityPrompt(4));
    // Counts the entries as well as checking them. Without the count the loop would pass if the
    // read-only folder arrived empty.
    int readOnlyEntries = 0;
    for (const Account& account : vault.m_accounts)
        if (account.m_attributes.GetText("sharefolderid") == "7002" &&
            GetEntryKind(account) != EntryKind::FolderMarker)
        {
            ++readOnlyEntries;
            EXPECT_EQ(account.m_attributes.GetText("sharedfromaid"), "1");
        }
    EXPECT_EQ(readOnlyEntries, 2);

    // Each folder stands in the vault through exactly one marker entry.
    for (const Share& share : vault.m_shares)
    {
        // The marker's folder id must be the share's id. A folder with no marker or with two would
        // fail here, although Describe leaves markers out and would not notice.
        const auto markers =
            std::count_if(vault.m_accounts.begin(), vault.m_accounts.end(),
                          [&share](const Account& account)
                          {
                              return GetEntryKind(account) == EntryKind::FolderMarker &&
                                     account.m_attributes.GetText("sharefolderid") == share.m_id;
                          });
        EXPECT_EQ(markers, 1) << share.m_name;
    }
}

// Enrols a second copy of the demo account whose vault is served as XML, to show that both forms
// carry the same own entries.
TEST_F(ServiceTest, DemoVaultAsXmlDocumentParsesIntoTheSeededEntries)
{
    // A copy, because the seed accounts are shared by the whole test program.
    SeedAccount seed = SeedAccountOf("demo@example.com");
    seed.m_email = "demo-xml@example.com";
    seed.m_form = "xml";
    // The demo account with its folders is already in this store, so the copy gets other folder
    // ids. The entries below are changed in step, otherwise they would point to folders the copy
    // does not have.
    for (SeedFolder& folder : seed.m_folders)
        folder.m_id += "x";
    for (SeedEntry& entry : seed.m_entries)
        if (!entry.m_folder.empty())
            entry.m_folder += "x";
    std::string error;
    ASSERT_TRUE(Enrol(m_server->GetStore(), seed, error)) << error;

    Vault vault;
    Fields data;
    ASSERT_TRUE(LoginAndParse(Base(), seed.m_email, 500, vault, &data));
    EXPECT_TRUE(data["xml"].starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><response>"));
    EXPECT_EQ(Describe(vault), Describe(seed, true));
    // The demo account has 39 entries in the other form. The six missing here are the applications
    // and the entries in folders.
    EXPECT_EQ(Describe(vault).size(), 33u);
    ExpectNoReports();
}

TEST_F(ServiceTest, LogInRefusals)
{
    // The right hash for the demo account, and so a wrong one wherever it is sent for another
    // address.
    const std::string demoHash = Derive("demo@example.com", DemoPassword, 500).m_hash;
    // The cases also fix the order of the checks. For the restricted account a wrong hash gives
    // "SERVER_passwordwrong" and the right one "SERVER_iprestricted", so the address rule shows
    // only to someone who knows the password. A count of 0 is answered with "SERVER_iterations"
    // although the hash itself is right.
    const struct
    {
        Fields m_fields;
        const char* m_rc;
    } cases[] = {
        {LoginFields("nobody@example.com", demoHash, 500), "SERVER_usernamewrong"},
        {LoginFields("demo@example.com", std::string(64, '0'), 500), "SERVER_passwordwrong"},
        {LoginFields("demo@example.com", Derive("demo@example.com", "wrong", 500).m_hash, 500),
         "SERVER_passwordwrong"},
        {LoginFields("iprestricted@example.com", Derive("iprestricted@example.com", DemoPassword, 500).m_hash,
                     500),
         "SERVER_iprestricted"},
        {LoginFields("iprestricted@example.com", demoHash, 500), "SERVER_passwordwrong"},
        {{{"cmd", "brimelgetdata"}, {"passwordhash", demoHash}}, "SERVER_badrequest"},
        {{{"cmd", "brimelgetdata"}, {"email", "demo@example.com"}}, "SERVER_badrequest"},
        {LoginFields("demo@example.com", demoHash, 0), "SERVER_iterations"},
    };
    for (const auto& c : cases)
    {
        const ParsedReply reply = Call(Base(), c.m_fields);
        EXPECT_EQ(reply.m_rc, c.m_rc) << FormValue(c.m_fields, "email");
    }
    Fields malformed = LoginFields("demo@example.com", demoHash, 500);
    // A count that is not a number is a malformed request. A number that does not fit, such as the
    // 0 above, is answered with "SERVER_iterations" instead.
    malformed["iterations"] = "five";
    EXPECT_EQ(Call(Base(), malformed).m_rc, "SERVER_badrequest");
}

TEST_F(ServiceTest, IterationCountIsAskedForAndThenAccepted)
{
    // Login uses 500 iterations while the account was made with 5000, so the hash is wrong as
    // well. The answer is still the request for the right count and not "SERVER_passwordwrong",
    // because the client needs that count to derive the right hash.
    const ParsedReply first = Login("slow@example.com");
    EXPECT_EQ(first.m_rc, "SERVER_iterations");
    ASSERT_EQ(first.m_rows.size(), 1u);
    EXPECT_EQ(first.Row(0, "iterations"), "5000");

    Vault vault;
    // The second attempt uses the count from the reply for the hash and for the vault key.
    ASSERT_TRUE(LoginAndParse(Base(), "slow@example.com", 5000, vault));
    EXPECT_EQ(Describe(vault), Describe(SeedAccountOf("slow@example.com"), false));
}

// Follows the clock through the whole block, with the start of the test taken as second 0.
TEST_F(ServiceTest, FiveWrongHashesBlacklistForFiveMinutes)
{
    // The wrong attempts fall at 0, 30, 60 and 90 seconds, and the clock then stands at 120.
    WrongLogins(4, 30);
    // The fifth wrong attempt inside the five minutes already gets the new answer. The block
    // starts here, at 120.
    EXPECT_EQ(Call(Base(), WrongLogin()).m_rc, "SERVER_blacklisted");
    EXPECT_EQ(Login("demo@example.com").m_rc, "SERVER_blacklisted"); // even the right password
    // 299 seconds into the block the right password is still refused. The refused log-in just
    // before did not end the block.
    m_server->Advance(299);
    EXPECT_EQ(Login("demo@example.com").m_rc, "SERVER_blacklisted");
    // Now 301 seconds have passed since the fifth failure, and the log-in works without any other
    // reset.
    m_server->Advance(2);
    EXPECT_EQ(Login("demo@example.com").m_rc, "OK");
    // Other accounts never were affected.
    EXPECT_EQ(Login("slow@example.com", {}, 5000).m_rc, "OK");
}

TEST_F(ServiceTest, FailuresOlderThanFiveMinutesDoNotCount)
{
    WrongLogins(4);
    // One second more than five minutes, so the four failures no longer count.
    m_server->Advance(301);
    // This would have been the fifth failure if the old ones were still counted, and the helper
    // would then see "SERVER_blacklisted".
    WrongLogins(1);
    // A successful log-in forgets earlier failures.
    EXPECT_EQ(Login("demo@example.com").m_rc, "OK");
    // One failure came before the successful log-in. If it still counted, the last of these four
    // would be the fifth and would be refused as blacklisted.
    WrongLogins(4);
}

// Runs the same steps for two factors that differ in the field carrying the code and in the
// prompt.
TEST_F(ServiceTest, GoogleAuthenticatorAndMireloAreTimeBasedCodes)
{
    const struct
    {
        const char* m_email;
        const char* m_rc;
        bool m_mirelo;
    } cases[] = {{"googleauth@example.com", "SERVER_googleauthreqd", false},
                 {"mirelo@example.com", "SERVER_mireloreqd", true}};
    for (const auto& c : cases)
    {
        const SeedAccount& seed = SeedAccountOf(c.m_email);
        const std::string secret = c.m_mirelo ? seed.m_mireloSecret : seed.m_totpSecret;
        // The Google code travels in the field "yubikeyotp", the other one in "mirelootp".
        auto resend = [&](const std::string& code)
        { return c.m_mirelo ? Resend(c.m_email, "", code, "") : Resend(c.m_email, code, "", ""); };

        // The right password without a code gives the prompt and no vault.
        EXPECT_EQ(Login(c.m_email).m_rc, c.m_rc);
        // A time-based code changes every 30 seconds. The clock stands still during the test, so
        // 60 seconds back is exactly two steps and too old.
        EXPECT_EQ(resend(Totp(secret, m_server->Time() - 60)).m_rc, c.m_rc);
        // One step back is accepted, and so is one step ahead at the end of the loop. This leaves
        // room for clocks that differ a little.
        const ParsedReply ok = resend(Totp(secret, m_server->Time() - 30));
        ASSERT_EQ(ok.m_rc, "OK");
        EXPECT_EQ(ok.Row(0, "mireloenabled"), c.m_mirelo ? "1" : "0");
        // Stays "0" for the Google account as well, even though its code came in the Yubikey
        // field.
        EXPECT_EQ(ok.Row(0, "yubikeyenabled"), "0");
        if (c.m_mirelo)
        {
            EXPECT_EQ(ok.Row(0, "mireloofflineok"), "0");
            // Just the lengths are checked: 64 characters for the password hash and for the key.
            EXPECT_EQ(ok.Row(0, "mirelopassword").size(), 64u);
            EXPECT_EQ(ok.Row(0, "otpsecretenckey").size(), 64u);
        }
        // The second accepted code belongs to a different time step from the first, so this does
        // not test sending one code twice.
        EXPECT_EQ(resend(Totp(secret, m_server->Time() + 30)).m_rc, "OK");
    }
}

TEST_F(ServiceTest, YubikeyOtpCarriesTheKeyIdentity)
{
    const SeedAccount& seed = SeedAccountOf("yubikey@example.com");
    EXPECT_EQ(Login(seed.m_email).m_rc, "SERVER_yubikeyreqd");
    // A code of the usual length with the identity of another key is refused, and the answer is
    // the same prompt as for no code at all.
    EXPECT_EQ(Resend(seed.m_email, "cccccccccccc" + std::string(32, 'v'), "", "").m_rc, "SERVER_yubikeyreqd");
    // The identity comes first and a changing part of 32 characters follows. The service must find
    // the account's identity at the front.
    const std::string otp = seed.m_yubikeyIdentity + "dtbvgicjhlrnkuectnfiudljlbgrvetv";
    const ParsedReply ok = Resend(seed.m_email, otp, "", "");
    ASSERT_EQ(ok.m_rc, "OK");
    EXPECT_EQ(ok.Row(0, "yubikeyenabled"), "1");
    EXPECT_EQ(ok.Row(0, "yubikeyofflineok"), "1");
    // The offline key as the client derives it from the code.
    EXPECT_EQ(ok.Row(0, "yubikeypasswordhash"), YubikeyOfflineKey(wxString::FromUTF8(otp)).utf8_string());

    // For this account the service does not allow offline use. The changing part is a plain run of
    // one letter, which differs from the code above.
    const ParsedReply online =
        Resend("yubikey-online@example.com",
               SeedAccountOf("yubikey-online@example.com").m_yubikeyIdentity + std::string(32, 'c'), "", "");
    ASSERT_EQ(online.m_rc, "OK");
    EXPECT_EQ(online.Row(0, "yubikeyofflineok"), "0");
}

// Walks through prompt, wrong answer, stale answer and right answer, where each refusal brings a
// new challenge.
TEST_F(ServiceTest, GridChallengeIsAnsweredOnce)
{
    const SeedAccount& seed = SeedAccountOf("grid@example.com");
    const ParsedReply first = Login(seed.m_email);
    ASSERT_EQ(first.m_rc, "SERVER_gridreqd");
    ASSERT_EQ(first.m_rows.size(), 1u);
    const std::string challenge = first.Row(0, "challenge");
    // Four cells of two characters and three spaces make 11. The loop below relies on this length
    // when it cuts out the cells.
    ASSERT_EQ(challenge.size(), 11u) << challenge; // "A1 B2 C3 D4"
    std::set<std::string> cells;
    for (std::size_t i = 0; i < 4; ++i)
    {
        // A cell and its space take three characters, so the cells begin at 0, 3, 6 and 9.
        const std::string cell = challenge.substr(i * 3, 2);
        EXPECT_NE(std::string("ABCDEFGHIJ").find(cell[0]), std::string::npos) << challenge;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(cell[1]))) << challenge;
        cells.insert(cell);
    }
    // A set drops duplicates, so four elements mean that no cell is asked for twice.
    EXPECT_EQ(cells.size(), 4u) << challenge;

    const std::string answer = GridAnswer(seed.m_grid, challenge);
    std::string wrong = answer;
    // Changes one character so that it surely differs: "Z" normally, "Y" when the right one is "Z"
    // already.
    wrong[0] = wrong[0] == 'Z' ? 'Y' : 'Z';
    const ParsedReply refused = Resend(seed.m_email, "", "", wrong);
    EXPECT_EQ(refused.m_rc, "SERVER_gridreqd");
    // The refusal carries a new challenge, and from now on that one has to be answered.
    const std::string second = refused.Row(0, "challenge");
    EXPECT_EQ(second.size(), 11u);
    // The answer to a challenge that is no longer outstanding is refused (unless it happens to fit).
    if (GridAnswer(seed.m_grid, second) != answer)
    {
        const ParsedReply stale = Resend(seed.m_email, "", "", answer);
        EXPECT_EQ(stale.m_rc, "SERVER_gridreqd");
        // The stale answer was refused too and brought a third challenge. Its cells are the ones
        // to answer, not those of the second.
        const ParsedReply ok =
            Resend(seed.m_email, "", "", GridAnswer(seed.m_grid, stale.Row(0, "challenge")));
        EXPECT_EQ(ok.m_rc, "OK");
    }
    else
    {
        // The old answer also fits the second challenge, so the service has to accept it.
        EXPECT_EQ(Resend(seed.m_email, "", "", answer).m_rc, "OK");
    }
}

TEST_F(ServiceTest, VerifyCommandsGiveTheOnlineCopyKey)
{
    const SeedAccount& yubikey = SeedAccountOf("yubikey-online@example.com");
    // The normal log-in gives the key that the verify command must return later.
    const ParsedReply login =
        Resend(yubikey.m_email, yubikey.m_yubikeyIdentity + std::string(32, 'c'), "", "");
    ASSERT_EQ(login.m_rc, "OK");
    const std::string key = login.Row(0, "otpsecretenckey");
    ASSERT_EQ(key.size(), 64u);

    // No session and no password hash are sent, just the address and a code. The changing part
    // differs from the log-in's, yet the key must be the same, so it belongs to the account and
    // not to the single code.
    const ParsedReply verified =
        Call(Base(), {{"cmd", "brimelverifyyubikeyotp"},
                      {"email", yubikey.m_email},
                      {"yubikeyotp", yubikey.m_yubikeyIdentity + std::string(32, 'd')}});
    ASSERT_EQ(verified.m_rc, "OK");
    ASSERT_EQ(verified.m_rows.size(), 1u);
    EXPECT_EQ(verified.m_rows[0].m_name, "data");
    // The attribute is called "otpsecretkey" here and "otpsecretenckey" in the log-in reply.
    EXPECT_EQ(verified.Row(0, "otpsecretkey"), key);

    // A wrong code in a verify command is answered with "SERVER_otpwrong", not with the prompt
    // that a log-in would get.
    EXPECT_EQ(Call(Base(), {{"cmd", "brimelverifyyubikeyotp"},
                            {"email", yubikey.m_email},
                            {"yubikeyotp", "ccccccvvvvvv" + std::string(32, 'd')}})
                  .m_rc,
              "SERVER_otpwrong");

    const SeedAccount& mirelo = SeedAccountOf("mirelo@example.com");
    const ParsedReply mireloOk = Call(Base(), {{"cmd", "brimelverifymirelootp"},
                                               {"email", mirelo.m_email},
                                               {"mirelootp", Totp(mirelo.m_mireloSecret, m_server->Time())}});
    ASSERT_EQ(mireloOk.m_rc, "OK");
    EXPECT_EQ(mireloOk.Row(0, "otpsecretkey").size(), 64u);

    const SeedAccount& google = SeedAccountOf("googleauth@example.com");
    // This command too takes the Google code from the field "yubikeyotp".
    EXPECT_EQ(Call(Base(), {{"cmd", "brimelverifygoogleauthotp"},
                            {"email", google.m_email},
                            {"yubikeyotp", Totp(google.m_totpSecret, m_server->Time())}})
                  .m_rc,
              "OK");
    // A command for a factor the account does not use, and an unknown address.
    EXPECT_EQ(
        Call(Base(), {{"cmd", "brimelverifymirelootp"}, {"email", google.m_email}, {"mirelootp", "123456"}})
            .m_rc,
        "SERVER_notenabled");
    EXPECT_EQ(
        Call(Base(), {{"cmd", "brimelverifymirelootp"}, {"email", "x@example.com"}, {"mirelootp", "123456"}})
            .m_rc,
        "SERVER_usernamewrong");
}

// Adds, changes, moves and deletes entries in one session, then logs in again and compares the
// whole vault with the one from the start. The steps build on each other through the ids returned
// by earlier replies.
TEST_F(ServiceTest, EditsChangeTheStoredVault)
{
    // Fixes the mode for all the field encryption in this test. TearDown undoes it.
    SetCbcModeSource([] { return true; });
    const Credentials credentials = Derive("demo@example.com", DemoPassword, 500);
    const std::string key = credentials.m_key.utf8_string();
    Fields data;
    // Fetched before the first edit. Ids and the folder key are taken from it below, and it is the
    // base for the expected entries.
    Vault before;
    ASSERT_TRUE(LoginAndParse(Base(), "demo@example.com", 500, before, &data));
    const std::string session = data["server_sessionid"];
    auto enc = [&](const std::string& plain) { return Encrypt(key, plain); };

    // A new site, then a change of it.
    Fields site = {{"cmd", "update"},
                   {"ajax", "1"},
                   {"extjs", "1"},
                   {"name", enc("Forum")},
                   {"url", bin2hex("https://forum.example.com/")},
                   {"grouping", enc("Hobby")},
                   {"username", enc("me")},
                   {"password", enc("pw1")},
                   {"extra", enc("")},
                   {"aid", "0"},
                   {"openid_url", ""},
                   {"fav", "on"},
                   {"basic_auth", "0"},
                   {"isbookmark", "0"},
                   {"wxsessid", session}};
    // With aid "0" the service makes a new entry and returns its id.
    const ParsedReply added = Call(Base(), site);
    ASSERT_EQ(added.m_rc, "OK");
    ASSERT_EQ(added.m_rows.size(), 1u);
    EXPECT_EQ(added.m_rows[0].m_name, "data");
    const std::string aid = added.Row(0, "aid");
    ASSERT_FALSE(aid.empty());
    // The same request with a real id replaces the entry and must not add another. The expected
    // list below has one Forum entry, with the second password.
    site["aid"] = aid;
    site["password"] = enc("pw2");
    // A missing "fav" means that the box is not ticked. The flag set at creation must therefore be
    // gone afterwards, not kept.
    site.erase("fav");
    const ParsedReply changed = Call(Base(), site);
    EXPECT_EQ(changed.m_rc, "OK");
    EXPECT_EQ(changed.Row(0, "aid"), aid);

    // A new secure note and a new application.
    const ParsedReply note = Call(Base(), {{"cmd", "update"},
                                           {"name", enc("Locker")},
                                           {"url", bin2hex("http://sn")},
                                           {"grouping", enc("")},
                                           {"extra", enc("code 1234")},
                                           {"aid", "0"},
                                           {"wxsessid", session}});
    ASSERT_EQ(note.m_rc, "OK");
    // An application has its id in "appaid" and its login fields numbered from 0. No address is
    // sent.
    const ParsedReply app = Call(Base(), {{"cmd", "update"},
                                          {"name", enc("Editor")},
                                          {"grouping", enc("Tools")},
                                          {"appname", "editor.exe"},
                                          {"extra", enc("")},
                                          {"appaid", "0"},
                                          {"fieldid0", "1"},
                                          {"fieldtype0", ""},
                                          {"fieldvalue0", enc("ed")},
                                          {"fieldid1", "2"},
                                          {"fieldtype1", "password"},
                                          {"fieldvalue1", enc("edpw")},
                                          {"wxsessid", session}});
    ASSERT_EQ(app.m_rc, "OK");

    // Moving an own entry into the writable folder removes it from the own entries.
    const std::string movedAid = before.m_accounts[1].m_attributes.GetText("aid").utf8_string();
    // Entries in a shared folder are encrypted with the folder's key, not with the user's. The
    // first share is the writable one, 7001.
    const std::string folderKey = before.m_shares[0].m_key.utf8_string();
    // One request does both halves of a move: it stores the entry in the folder and deletes the
    // old one named in "todelete". The list of ids ends with a comma.
    const ParsedReply moved = Call(Base(), {{"cmd", "uploadaccounts"},
                                            {"username", "demo@example.com"},
                                            {"url0", bin2hex("https://outlook.example.org/")},
                                            {"username0", Encrypt(folderKey, "j.doe@corp.example.org")},
                                            {"password0", Encrypt(folderKey, "Winter-Harbor-42")},
                                            {"name0", Encrypt(folderKey, "Work mail")},
                                            {"type0", "brimel"},
                                            {"grouping0", Encrypt(folderKey, "Mail")},
                                            {"extra0", Encrypt(folderKey, "")},
                                            {"realm0", Encrypt(folderKey, "")},
                                            {"fields0name0", "remember"},
                                            {"fields0type0", "checkbox"},
                                            {"fields0value0", "on-1"},
                                            {"fields0formname0", "login"},
                                            {"sharedfolderid", "7001"},
                                            {"todelete", movedAid + ","},
                                            {"wxsessid", session}});
    ASSERT_EQ(moved.m_rc, "OK");
    ASSERT_EQ(moved.m_rows.size(), 1u);
    EXPECT_EQ(moved.m_rows[0].m_name, "result");
    // The entry gets a new id in the folder. It is used at the end to find the entry again.
    const std::string newAid = moved.Row(0, "aid");

    // Deleting one own site and the application.
    const std::string deletedAid = before.m_accounts[2].m_attributes.GetText("aid").utf8_string();
    // The prefix "app" marks the id of an application, so that sites and applications can stand in
    // one list.
    const std::string ids = deletedAid + ",app" + app.Row(0, "aid");
    const ParsedReply deleted = Call(Base(), {{"cmd", "delete"},
                                              {"ajax", "1"},
                                              {"extjs", "1"},
                                              {"delete", "1"},
                                              {"aid", ids},
                                              {"wxsessid", session}});
    ASSERT_EQ(deleted.m_rc, "OK");
    EXPECT_EQ(deleted.m_rows[0].m_name, "data");
    // The reply repeats the deleted ids exactly as they were sent, with the prefix.
    EXPECT_EQ(deleted.Row(0, "aid"), ids);

    // Deleting in the writable folder names the folder; the same id without it is not an own entry.
    std::string analyticsAid;
    for (const Account& account : before.m_accounts)
        if (account.m_attributes.GetText("name") == "Analytics")
            analyticsAid = account.m_attributes.GetText("aid").utf8_string();
    ASSERT_FALSE(analyticsAid.empty());
    // The request is accepted but deletes nothing, which shows in the empty list of ids.
    const ParsedReply notOwn =
        Call(Base(), {{"cmd", "delete"}, {"aid", analyticsAid}, {"wxsessid", session}});
    EXPECT_EQ(notOwn.m_rc, "OK");
    EXPECT_EQ(notOwn.Row(0, "aid"), "");
    const ParsedReply inFolder =
        Call(Base(),
             {{"cmd", "delete"}, {"aid", analyticsAid}, {"sharedfolderid", "7001"}, {"wxsessid", session}});
    EXPECT_EQ(inFolder.m_rc, "OK");
    // With the folder named, the same id is found and reported back. The earlier request therefore
    // left the entry in place.
    EXPECT_EQ(inFolder.Row(0, "aid"), analyticsAid);

    Vault after;
    ASSERT_TRUE(LoginAndParse(Base(), "demo@example.com", 500, after));
    // The expected result is the old vault without the removed entries. The new ones are checked
    // from a list of their own below.
    std::vector<std::string> expected = Describe(before);
    // Erases the first line with the prefix and fails if there is none. The bars in the prefix
    // make sure that the whole name matches, not just its beginning.
    auto remove = [&](const std::string& prefix)
    {
        auto found = std::find_if(expected.begin(), expected.end(),
                                  [&](const std::string& line) { return line.starts_with(prefix); });
        ASSERT_NE(found, expected.end()) << prefix;
        expected.erase(found);
    };
    remove("site|Work mail|");
    remove("site|Old ISP mail|");
    remove("site|Analytics|");
    // The positions of new entries are not checked. Each expected line is searched for on its own.
    const std::vector<std::string> seen = Describe(after);
    for (const std::string& line : expected)
        EXPECT_NE(std::find(seen.begin(), seen.end(), line), seen.end()) << line;
    // The application is not listed because it was added and deleted again. The moved entry shows
    // the folder's name before its group and the folder id at the end.
    const std::vector<std::string> added_lines = {
        "site|Forum|Hobby|https://forum.example.com/|me|pw2||0|0|",
        "note|Locker|(none)||||code 1234|0|0|",
        "site|Work mail|Marketing "
        "Team\\Mail|https://outlook.example.org/|j.doe@corp.example.org|Winter-Harbor-42||0|0|7001",
    };
    for (const std::string& line : added_lines)
        EXPECT_NE(std::find(seen.begin(), seen.end(), line), seen.end()) << line;
    // The searches above would not notice surplus entries. The equal count does, for instance if
    // the deleted application were still there.
    EXPECT_EQ(seen.size(), expected.size() + added_lines.size());
    // The moved entry keeps its check box, checked.
    for (const Account& account : after.m_accounts)
        if (account.m_attributes.GetText("aid") == newAid)
        {
            ASSERT_EQ(account.m_fieldGroups.size(), 1u);
            ASSERT_EQ(account.m_fieldGroups[0].m_fields.size(), 1u);
            // The upload sent "on-1" for the check box. The parsed vault has this as the value
            // "on" and a separate checked flag "1".
            EXPECT_EQ(account.m_fieldGroups[0].m_fields[0].GetText("value"), "on");
            EXPECT_EQ(account.m_fieldGroups[0].m_fields[0].GetText("checked"), "1");
        }
}

// Sends requests that must be refused for their session, folder, id or encoding, then shows that
// the vault is as before.
TEST_F(ServiceTest, ChangesNeedASessionAndAWritableFolder)
{
    Fields data;
    Vault vault;
    ASSERT_TRUE(LoginAndParse(Base(), "demo@example.com", 500, vault, &data));
    const std::string session = data["server_sessionid"];
    std::string readOnlyAid, ownAid;
    // Looks for one real entry in the read-only folder and one of the user's own. With made-up ids
    // a refusal could come from the id and not from the missing right.
    for (const Account& account : vault.m_accounts)
    {
        // The folder's marker has the same folder id and would not do as an entry to edit, so it
        // is passed over.
        if (account.m_attributes.GetText("sharefolderid") == "7002" &&
            GetEntryKind(account) != EntryKind::FolderMarker)
            readOnlyAid = account.m_attributes.GetText("aid").utf8_string();
        if (!account.m_attributes.Has("sharefolderid") && ownAid.empty())
            ownAid = account.m_attributes.GetText("aid").utf8_string();
    }
    ASSERT_FALSE(readOnlyAid.empty());

    // Apart from the fault to be tested, the requests are made to be acceptable: "00" is valid hex
    // for the address, while "zz" is not. The non-ASCII digits check that an id is made of ASCII
    // digits. In the list with ",appx" the first id is good, and the whole request must still be
    // refused.
    const struct
    {
        Fields m_fields;
        const char* m_rc;
    } cases[] = {
        {{{"cmd", "delete"}, {"aid", ownAid}}, "SERVER_notloggedin"},
        {{{"cmd", "delete"}, {"aid", ownAid}, {"wxsessid", std::string(40, 'a')}}, "SERVER_notloggedin"},
        {{{"cmd", "delete"}, {"aid", readOnlyAid}, {"sharedfolderid", "7002"}, {"wxsessid", session}},
         "SERVER_readonly"},
        {{{"cmd", "update"},
          {"aid", readOnlyAid},
          {"url", "00"},
          {"sharedfolderid", "7002"},
          {"wxsessid", session}},
         "SERVER_readonly"},
        {{{"cmd", "uploadaccounts"}, {"url0", "00"}, {"sharedfolderid", "7002"}, {"wxsessid", session}},
         "SERVER_readonly"},
        {{{"cmd", "update"}, {"aid", "0"}, {"url", "00"}, {"sharedfolderid", "9999"}, {"wxsessid", session}},
         "SERVER_notmember"},
        {{{"cmd", "update"}, {"aid", "99999"}, {"url", "00"}, {"wxsessid", session}}, "SERVER_aidnotfound"},
        {{{"cmd", "update"}, {"aid", "x1"}, {"url", "00"}, {"wxsessid", session}}, "SERVER_badrequest"},
        {{{"cmd", "update"}, {"aid", "0"}, {"url", "zz"}, {"wxsessid", session}}, "SERVER_badrequest"},
        {{{"cmd", "update"}, {"aid", "\u0661\u0662"}, {"url", "00"}, {"wxsessid", session}},
         "SERVER_badrequest"},
        {{{"cmd", "delete"}, {"aid", ownAid + ",appx"}, {"wxsessid", session}}, "SERVER_badrequest"},
        {{{"cmd", "delete"}, {"wxsessid", session}}, "SERVER_badrequest"},
        // An entry of the read-only folder cannot be reached as an own entry either.
        {{{"cmd", "update"}, {"aid", readOnlyAid}, {"url", "00"}, {"wxsessid", session}},
         "SERVER_aidnotfound"},
    };
    // Command and id go into the message, since several cases expect the same answer.
    for (const auto& c : cases)
        EXPECT_EQ(Call(Base(), c.m_fields).m_rc, c.m_rc)
            << FormValue(c.m_fields, "cmd") << " " << FormValue(c.m_fields, "aid");

    // Nothing changed.
    Vault after;
    ASSERT_TRUE(LoginAndParse(Base(), "demo@example.com", 500, after));
    // This also covers the list with one good id and one bad one: the good entry must not have
    // been deleted before the bad id was noticed.
    EXPECT_EQ(Describe(after), Describe(vault));
}

// Sends a report without a session and reads it back from the store directly, not through another
// command.
TEST_F(ServiceTest, InfoKeepsTheReport)
{
    const ParsedReply reply = Call(Base(), {{"cmd", "info"},
                                            {"data", "0_KVMSG_error_KVMSG_Something odd_KVMSG_"},
                                            {"kvversion", "2.0.2"},
                                            {"osversion", "Debian GNU/Linux 12"}});
    EXPECT_EQ(reply.m_rc, "OK");
    // The store is in the same process as the test, so it can be asked while the server is
    // running.
    const std::vector<ReportRecord> reports = m_server->GetStore().Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(FormValue(reports[0].m_fields, "data"), "0_KVMSG_error_KVMSG_Something odd_KVMSG_");
    EXPECT_EQ(reports[0].m_peer, "127.0.0.1");
    // The time comes from the test's clock, which stands still here, so an exact comparison is
    // possible.
    EXPECT_EQ(reports[0].m_time, m_server->Time());
}

TEST_F(ServiceTest, BadRequestsGetAnErrorDocument)
{
    // The bodies fail at different stages: unknown or missing command, wrong content type, a
    // broken percent escape, bytes that are not UTF-8 and plain binary data. The two strings with
    // an explicit length need it to be exact, and the last one begins with a zero byte, at which
    // an ordinary literal would end.
    const struct
    {
        std::string m_body;
        std::string m_type;
        const char* m_rc;
    } cases[] = {
        {"cmd=nonsense", "application/x-www-form-urlencoded", "SERVER_unknowncmd"},
        {"email=demo%40example.com", "application/x-www-form-urlencoded", "SERVER_badrequest"},
        {"", "application/x-www-form-urlencoded", "SERVER_badrequest"},
        {"{\"cmd\":\"info\"}", "application/json", "SERVER_badrequest"},
        {"cmd=info&data=%G1", "application/x-www-form-urlencoded", "SERVER_badrequest"},
        {std::string("cmd=info&data=\xFF\xFE", 16), "application/x-www-form-urlencoded", "SERVER_badrequest"},
        {std::string("\0\1\2cmd", 6), "application/octet-stream", "SERVER_badrequest"},
    };
    for (const auto& c : cases)
    {
        // PostRaw sends the bytes as they are. PostForm would encode them properly and so remove
        // the faults under test.
        const HttpResult result = PostRaw(Base(), c.m_body, c.m_type);
        ASSERT_TRUE(result.m_ok);
        // Even a request that cannot be read is answered with HTTP status 200 and a valid
        // document. The error is in "rc", where the client looks for it.
        EXPECT_EQ(result.m_status, 200);
        const ParsedReply reply = ParseReply(result.m_body);
        EXPECT_TRUE(reply.m_valid) << result.m_body;
        EXPECT_EQ(reply.m_rc, c.m_rc) << c.m_body;
    }
    // Two of the bodies are "info" commands with unreadable data. They must be refused before
    // anything is stored.
    EXPECT_TRUE(m_server->GetStore().Reports().empty());
    // After all these requests the service still answers a normal log-in.
    EXPECT_EQ(Login("demo@example.com").m_rc, "OK");
}
