/*
 * Checks the decisions made around opening a vault, by calling free functions on values built in
 * memory and comparing what they return. Settings go through a SettingsStore that the tests fill
 * and read back, so reader and writer are held to one entry format. The local copy is tested by
 * undoing it: the outer layer is opened with the vault key and, where a second factor is on, an
 * inner layer with the key that factor supplies. The installed RecordingPrompts is shared state,
 * so a test that uses it must clear it and queue an answer before the call that asks.
 */
#include "session/Login.h"
#include "crypto/FieldCipher.h"
#include "session/RememberPassword.h"
#include "session/SettingsStore.h"
#include "support/RecordingPrompts.h"

#include <gtest/gtest.h>

namespace
{
// Copies the decrypted bytes into a std::string so that they can be compared and printed by the
// test macros. It serves both layers of a local copy, once for each key.
std::string Plain(const std::string& keyText, const std::string& cipherText)
{
    SecureBytes plain = Decrypt(keyText, cipherText, true, false);
    return std::string(plain.begin(), plain.end());
}

// The two keys differ so that text encrypted under one of them cannot pass for text encrypted
// under the other.
const std::string VaultKey(64, 'a');
const std::string InnerKey(64, 'b');
// The XML declaration takes up exactly the first 38 characters, so substr(38) starts at
// "<response>". Changing the declaration means changing that number too.
const char* const Document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response><accounts/></response>";

// Builds a log-in result from the four factor flags, which are passed as text. All three key
// fields get the same InnerKey, so a test that must prove which field is used has to overwrite
// that field first.
LoginData Data(const char* yubikey, const char* yubikeyOffline, const char* mirelo, const char* mireloOffline)
{
    return {.xml = Document,
            .yubikeyEnabled = yubikey,
            .mireloEnabled = mirelo,
            .yubikeyOfflineOk = yubikeyOffline,
            .mireloOfflineOk = mireloOffline,
            .yubikeyPasswordHash = InnerKey,
            .mireloPassword = InnerKey,
            .otpSecretEncKey = InnerKey};
}
} // namespace

TEST(IsValidEmail, AcceptsAndRefusesAsTheSyntaxSays)
{
    // The entry with \x7f is split into two literals because "b" is a hex digit and would
    // otherwise be read as part of the escape.
    struct Case
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"a@b.c", true},
        {"first.last@example.com", true},
        {"x@sub.example.org", true},
        {"a@bc.d", true},
        {"", false},
        {"@example.com", false},    // "@" first
        {"a@.com", false},          // last "." right after "@"
        {"a@example.com.", false},  // final "."
        {"a@example", false},       // no "."
        {"a.b@example", false},     // last "." before "@"
        {"example.com", false},     // no "@"
        {"a@b@example.com", false}, // two "@"
        {"%a@example.com", false},
        {"a%b@example.com", false},
        {"a@exam%ple.com", false},
        {"a@example.co%", false},
        {"a b@example.com", false},
        {"a!b@example.com", false},
        {"a#b@example.com", false},
        {"a$b@example.com", false},
        {"a\"b@example.com", false},
        {"a(b@example.com", false},
        {"a)b@example.com", false},
        {"a,b@example.com", false},
        {"a:b@example.com", false},
        {"a;b@example.com", false},
        {"a<b@example.com", false},
        {"a>b@example.com", false},
        {"a[b@example.com", false},
        {"a\\b@example.com", false},
        {"a]b@example.com", false},
        {"a`b@example.com", false},
        {"a|b@example.com", false},
        {"a\x7f"
         "b@example.com",
         false},
        {"a\tb@example.com", false},
    };
    // The text is printed on failure, since the loop makes all rows share one source line.
    for (const Case& c : cases)
        EXPECT_EQ(IsValidEmail(c.text), c.valid) << c.text;
}

TEST(CheckOpenInput, MarksEveryFaultyFieldAndTheFilePrompt)
{
    // The third argument is false here, so the empty data file text is not reported, while both
    // other faults are reported in one call.
    OpenInputErrors both = CheckOpenInput("", "", false, "");
    EXPECT_EQ(both.email, "The email entered is invalid");
    EXPECT_EQ(both.password, "Please enter your Korvatin master password");
    EXPECT_TRUE(both.dataFile.empty());

    OpenInputErrors prompt =
        CheckOpenInput("Some One@Example.com", "pw", true, "Select, enter, or browse for your data file");
    EXPECT_TRUE(prompt.email.empty());
    EXPECT_TRUE(prompt.password.empty());
    EXPECT_EQ(prompt.dataFile, "Please specify a valid data file");

    // The two escaped bytes are one non-ASCII letter in UTF-8. An address holding it must come
    // back with an email error.
    EXPECT_FALSE(
        CheckOpenInput(wxString::FromUTF8("j\xc3\xbcrgen@example.com"), "pw", false, "").email.empty());
}

TEST(RememberedSettings, ReadsEntriesSelectionAndDefaults)
{
    // Add appends, so one key can hold several values; three entries go in under "dbemailpass" and
    // two are expected back.
    SettingsStore store("unused");
    store.Add("dbemailpass", "Alice@Example.com_KVEMAILPASS_pass_KVEMAILPASS_word");
    // An address with nothing after the separator is still a valid entry, with an empty password.
    store.Add("dbemailpass", "bob@example.com_KVEMAILPASS_");
    // Without a separator the entry cannot be split and is skipped, which is why the size below is
    // 2.
    store.Add("dbemailpass", "no separator here");
    store.Add("dbemailpasssel", "bob@example.com");
    store.Add("dbdatalocation", "local");

    RememberedSettings read = ReadRememberedSettings(store);
    // None of the three "dbremember" keys is in the store, so these are the defaults: email and
    // location on, password off.
    EXPECT_TRUE(read.rememberEmail);
    EXPECT_FALSE(read.rememberPassword);
    EXPECT_TRUE(read.rememberLocation);
    ASSERT_EQ(read.emails.size(), 2u);
    EXPECT_EQ(read.emails[0].first, "Alice@Example.com");
    EXPECT_EQ(read.emails[0].second, "pass_KVEMAILPASS_word"); // everything after the first separator
    EXPECT_EQ(read.emails[1].second, "");
    EXPECT_TRUE(read.emailSelected);
    EXPECT_EQ(read.dataLocation, "local");
    EXPECT_FALSE(read.hasDataFiles);

    store.Add("dbemailpasssel", "BOB@example.com");
    store.Remove("dbemailpasssel", "bob@example.com");
    EXPECT_FALSE(ReadRememberedSettings(store).emailSelected); // exact comparison
}

TEST(RememberedSettings, RewriteWritesAllEightKeysFromTheWindowState)
{
    SettingsStore store("unused");
    // This old path must be gone after the write: the list read back below equals state.dataFiles
    // alone, so writing replaces values and does not append to them.
    store.Add("dbdatafiles", "/old/file");
    OpenWindowState state;
    // Only this flag is set by hand. The "1" expected for email and location rests on the defaults
    // of OpenWindowState.
    state.rememberPassword = true;
    // The ghost address has no entry in state.passwords, so it is written with nothing after the
    // separator.
    state.emails = {"Alice@Example.com", "bob@example.com", "ghost@example.com"};
    state.passwords = {{"Alice@Example.com", "a_KVEMAILPASS_b"}, {"bob@example.com", "secret"}};
    state.emailText = "bob@example.com";
    state.online = false;
    state.local = true;
    state.dataFiles = {"/home/a/one_kvs.act.xml", "/home/a/two.xml"};
    state.dataFileText = "/home/a/two.xml";
    WriteRememberedSettings(store, state);

    EXPECT_EQ(store.GetFirst("dbrememberemail"), "1");
    EXPECT_EQ(store.GetFirst("dbrememberpass"), "1");
    EXPECT_EQ(store.GetFirst("dbrememberloc"), "1");
    // The first password itself contains the separator and is written unescaped. That is harmless
    // because reading splits at the first separator only.
    std::vector<wxString> expected = {"Alice@Example.com_KVEMAILPASS_a_KVEMAILPASS_b",
                                      "bob@example.com_KVEMAILPASS_secret", "ghost@example.com_KVEMAILPASS_"};
    EXPECT_EQ(store.GetAll("dbemailpass"), expected);
    EXPECT_EQ(store.GetFirst("dbemailpasssel"), "bob@example.com");
    EXPECT_EQ(store.GetFirst("dbdatalocation"), "local");
    EXPECT_EQ(store.GetAll("dbdatafiles"), state.dataFiles);
    EXPECT_EQ(store.GetFirst("dbdatafilesel"), "/home/a/two.xml");

    // The written entries read back as they were.
    RememberedSettings read = ReadRememberedSettings(store);
    ASSERT_EQ(read.emails.size(), 3u);
    EXPECT_EQ(read.emails[0].second, "a_KVEMAILPASS_b");

    // Without "remember email": no addresses, no selection, and never a password.
    state.rememberEmail = false;
    // Turning the location off has to remove both the location and the file list, which the
    // previous write left in the store.
    state.rememberLocation = false;
    WriteRememberedSettings(store, state);
    EXPECT_EQ(store.GetFirst("dbrememberemail"), "0");
    // state.rememberPassword is still true at this point; without the email it is written as "0"
    // all the same.
    EXPECT_EQ(store.GetFirst("dbrememberpass"), "0");
    EXPECT_TRUE(store.GetAll("dbemailpass").empty());
    EXPECT_FALSE(store.Has("dbemailpasssel"));
    EXPECT_FALSE(store.Has("dbdatafiles"));
    EXPECT_FALSE(store.Has("dbdatalocation"));

    // "Remember email" without "remember password" keeps the addresses without their passwords.
    state.rememberEmail = true;
    state.rememberPassword = false;
    state.rememberLocation = true;
    // state.local is still true, so this also shows that online wins when both are set: the
    // location becomes "korvatin", not "local".
    state.online = true;
    WriteRememberedSettings(store, state);
    EXPECT_EQ(store.GetAll("dbemailpass")[1], "bob@example.com_KVEMAILPASS_");
    EXPECT_EQ(store.GetFirst("dbdatalocation"), "korvatin");
}

TEST(RememberPassword, OnlyWhenConfirmedAndTheKeyringDoesNotRefuse)
{
    using State = DataProtection::KeyState;
    // The Refused row queues wxOK and still expects false: its one message is a notice, and the
    // answer to it changes nothing.
    struct Case
    {
        State state;
        int button; // the answer to the confirmation
        bool remembered;
        const char* shown; // part of the one message shown
    } cases[] = {
        {State::Keyring, wxOK, true, "Are you sure"},
        {State::KeyFile, wxOK, true, "Are you sure"},
        {State::KeyFile, wxCANCEL, false, "Are you sure"},
        {State::Refused, wxOK, false, "the desktop keyring is locked or refused access"},
    };
    // This is the one installed recorder, not a copy, so whatever is left in it would carry over
    // to the next case or test.
    RecordingPrompts& prompts = RecordingPrompts::Installed();
    for (const Case& c : cases)
    {
        prompts.Clear();
        // The answer must be waiting before the call, because ConfirmRememberPassword asks while
        // it runs.
        prompts.QueueButton(c.button);
        EXPECT_EQ(ConfirmRememberPassword(c.state), c.remembered) << c.shown;
        // This depends on the key state alone. KeyFile with wxCANCEL gives true here although the
        // password is not remembered.
        EXPECT_EQ(PasswordsCanBeRemembered(c.state), c.state != State::Refused);
        ASSERT_EQ(prompts.Messages().size(), 1u) << c.shown;
        EXPECT_TRUE(prompts.Messages()[0].text.Contains(c.shown)) << prompts.Messages()[0].text;
    }
    // Leaves no messages or queued answers behind for later users of the shared recorder.
    prompts.Clear();
}

TEST(LocalCopy, PlainAccountIsTheDocumentUnderTheVaultKey)
{
    // With both factors "0" there is a single layer: the type is empty, and one decryption gives
    // the whole document, declaration included.
    LocalCopy copy = MakeLocalCopy(VaultKey, Data("0", "", "0", ""));
    ASSERT_TRUE(copy.ok);
    EXPECT_EQ(copy.type, "");
    EXPECT_EQ(Plain(VaultKey, copy.text), Document);
}

TEST(LocalCopy, EachSecondFactorGivesItsTypedInnerLayer)
{
    struct Case
    {
        LoginData data;
        const char* type;
        std::string innerKey;
    };
    // Only yubikeyPasswordHash holds the 'c' key, so the inner layer opens only if the offline
    // type took its key from this field. The mirelo row does the same with 'd' and mireloPassword.
    LoginData yubikeyOffline = Data("1", "1", "0", "");
    yubikeyOffline.yubikeyPasswordHash = std::string(64, 'c');
    LoginData mireloOffline = Data("0", "", "1", "1");
    mireloOffline.mireloPassword = std::string(64, 'd');
    Case cases[] = {
        {yubikeyOffline, "yubikeyoffline", std::string(64, 'c')},
        {Data("1", "0", "0", ""), "yubikeyonline", InnerKey},
        {mireloOffline, "mirelooffline", std::string(64, 'd')},
        {Data("0", "", "1", "0"), "mireloonline", InnerKey},
    };
    for (const Case& c : cases)
    {
        LocalCopy copy = MakeLocalCopy(VaultKey, c.data);
        ASSERT_TRUE(copy.ok) << c.type;
        EXPECT_EQ(copy.type, c.type);
        // Opening the outer layer gives a header and then the inner cipher text, for example
        // "type=yubikeyoffline", a line feed, "data=" and the rest.
        std::string outer = Plain(VaultKey, copy.text);
        std::string prefix = std::string("type=") + c.type + "\ndata=";
        // rfind with position 0 tests for a prefix. It is an ASSERT because the substr below cuts
        // by the length of that prefix.
        ASSERT_EQ(outer.rfind(prefix, 0), 0u) << c.type;
        // The inner layer holds the document without its declaration.
        EXPECT_EQ(Plain(c.innerKey, outer.substr(prefix.size())), std::string(Document).substr(38)) << c.type;
    }
}

TEST(LocalCopy, SecondFactorWithoutUsableOfflineSettingIsRefused)
{
    // An enabled factor needs an offline setting of "0" or "1". Both "2" and the empty text on the
    // next line give ok == false, so no copy is made with a guessed type.
    EXPECT_FALSE(MakeLocalCopy(VaultKey, Data("0", "", "1", "2")).ok);
    EXPECT_FALSE(MakeLocalCopy(VaultKey, Data("1", "", "0", "")).ok);
}

TEST(GridChallenge, TokensLabelTheCellsAndTheResponseEndsEachCellWithAComma)
{
    // Runs of spaces yield no empty tokens, and the fifth token is dropped, since at most four
    // cells are labelled. Fewer than four are returned as they are.
    EXPECT_EQ(GridChallengeTokens("  A1   B2 C3 D4 E5"), (std::vector<wxString>{"A1", "B2", "C3", "D4"}));
    EXPECT_EQ(GridChallengeTokens("A1 B2"), (std::vector<wxString>{"A1", "B2"}));
    EXPECT_TRUE(GridChallengeTokens("   ").empty());
    // The comma ends a cell instead of separating two, so the last cell has one as well.
    EXPECT_EQ(GridResponse({"k", "7", "x", "Q"}), "k,7,x,Q,");
    EXPECT_TRUE(IsGridComplete({"k", "7", "x", "Q"}));
    EXPECT_FALSE(IsGridComplete({"k", "", "x", "Q"}));
}

TEST(SecondFactorRules, YubikeyCodesHave44CharactersOtherTypesAnyLength)
{
    // 44 is the only accepted length for "yubikey", tested with one character less and one more.
    EXPECT_TRUE(IsYubikeyCodeValid("yubikey", wxString(44, 'c')));
    EXPECT_FALSE(IsYubikeyCodeValid("yubikey", wxString(43, 'c')));
    EXPECT_FALSE(IsYubikeyCodeValid("yubikey", wxString(45, 'c')));
    // For another type even an empty code passes this check.
    EXPECT_TRUE(IsYubikeyCodeValid("googleauth", ""));
    // The address is form-encoded: the space becomes "+" and "@" becomes "%40". Without the fourth
    // argument, as in the next call, no "type" parameter is added.
    EXPECT_EQ(LostDeviceUrl("https://korvatin.com/", "lostkey.php", "a b@example.com", "yubikey"),
              "https://korvatin.com/lostkey.php?cmd=sendemail&username=a+b%40example.com&type=yubikey");
    EXPECT_EQ(LostDeviceUrl("http://localhost:8/", "griddisable.php", "g@example.com"),
              "http://localhost:8/griddisable.php?cmd=sendemail&username=g%40example.com");
}
