#include "crypto/FieldCipher.h"
#include "crypto/KeyDerivation.h"
#include "ground/AppProperties.h"
#include "ground/Diagnostics.h"
#include "messaging/XmlReply.h"
#include "net/Http.h"
#include "session/Login.h"
#include "session/PendingOpen.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <deque>
#include <optional>

namespace
{
// The open window for the tests: records every call of the log-in and answers prompts from a script.
class ScriptedLogin : public LoginHost
{
  public:
    void OpenProgressWindow() override { ++progressOpened; }
    void CloseProgressWindow() override { ++progressClosed; }
    void ShowMessage(const wxString& message, const wxString& caption, long) override
    {
        messages.push_back(caption + ": " + message);
    }
    void MarkEmailError(const wxString& message) override { emailMarker = message; }
    void MarkPasswordError(const wxString& message) override { passwordMarker = message; }
    void OpenAgain() override
    {
        ++reopens;
        StartOnlineLogin(*this, "Some One@Example.com", "Brimel-demo-2026");
    }
    FactorAnswer AskSecondFactor(SecondFactor factor, const wxString& username, const wxString& challenge,
                                 wxString& value) override
    {
        asked.push_back(factor);
        askedUser = username;
        askedChallenge = challenge;
        // The queue must hold an answer for each prompt a test provokes, since front() on an empty
        // deque is undefined. Answers are used up in the order of the prompts.
        FactorAnswer answer = answers.front().first;
        value = answers.front().second;
        answers.pop_front();
        return answer;
    }
    void PostRequest(wxEVENT& request, const wxString& command) override
    {
        // The command is stored in the request under "cmd", so that tests can read it like the
        // other fields.
        request.SetString("cmd", command);
        posted.push_back(request);
    }
    void RememberLogin() override { ++remembered; }
    // Copied into an ordinary string so that the text can still be compared after the secure
    // argument is gone.
    void HandOverData(SecureString data) override { handovers.emplace_back(data.begin(), data.end()); }

    int progressOpened = 0, progressClosed = 0, reopens = 0, remembered = 0;
    std::vector<wxString> messages;
    wxString emailMarker, passwordMarker, askedUser, askedChallenge;
    std::vector<SecondFactor> asked;
    std::deque<std::pair<FactorAnswer, wxString>> answers;
    std::vector<wxEVENT> posted;
    std::vector<std::string> handovers;
};

using Row = XmlReply::Attributes;

// Builds a reply that arrived properly. Two codes are in play: the event's own "rc" of 0 tells
// that the transport worked, while the root's "rc" text carries the service's verdict. Without
// rows the reply has a verdict but no data.
wxEVENT Reply(const wxString& rc, std::vector<Row> rows = {})
{
    auto* xml = new XmlReply;
    xml->m_root["_name"] = "korvatin";
    xml->m_root["rc"] = rc;
    xml->m_rows = std::move(rows);
    wxEVENT reply(ReceiverOpen);
    reply.SetString("cmd", "brimelgetdataack");
    reply.SetLong("rc", 0);
    reply.SetXmlData(xml);
    return reply;
}

class LoginReply : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The count has to be set before the log-in starts, because the posted hash is derived
        // with it. The start goes through OpenAgain, so its count is put back to 0 and tests see
        // only the restarts that a reply caused; the posted request and the opened progress window
        // stay counted.
        SetIterationCount(500);
        host.OpenAgain();
        host.reopens = 0;
    }
    // One test raises the shared count to 5000, which would change the keys derived by whatever
    // runs next.
    void TearDown() override { SetIterationCount(500); }

    ScriptedLogin host;
};
} // namespace

TEST_F(LoginReply, FirstRequestCarriesTheNormalisedAddressHashAndCount)
{
    ASSERT_EQ(host.posted.size(), 1u);
    wxEVENT& request = host.posted[0];
    EXPECT_EQ(request.GetString("cmd"), "brimelgetdata");
    EXPECT_EQ(request.GetString("email"), "someone@example.com");
    wxString key = DeriveKeyHex("someone@example.com", "Brimel-demo-2026");
    EXPECT_EQ(request.GetString("passwordhash"),
              DeriveLoginHash("someone@example.com", key, "Brimel-demo-2026"));
    EXPECT_EQ(request.GetString("iterations"), "500");
    EXPECT_EQ(request.GetString("mobile"), "1");
    EXPECT_EQ(request.GetString("requestsrc"), "brimel");
    EXPECT_EQ(request.GetString("hasplugin"), "2.0.2");
    EXPECT_TRUE(request.Has("uuid"));
    EXPECT_EQ(AppProperty::DataLocation.Get(), "korvatin");
    EXPECT_EQ(AppProperty::LoginVaultKey.Get(), key);
    EXPECT_EQ(host.progressOpened, 1);
}

TEST_F(LoginReply, IterationsReplyDerivesAgainOnceAndARepeatEndsTheLogIn)
{
    wxEVENT first = Reply("SERVER_iterations", {{{"_name", "data"}, {"iterations", "5000"}}});
    HandleLoginReply(host, first);
    EXPECT_EQ(IterationCount(), 5000);
    EXPECT_EQ(host.reopens, 1);
    ASSERT_EQ(host.posted.size(), 2u);
    EXPECT_EQ(host.posted[1].GetString("iterations"), "5000");
    // Derived only after the reply was handled, so it uses 5000 iterations. A request that still
    // carried the hash for 500 would fail the comparison.
    wxString key = DeriveKeyHex("someone@example.com", "Brimel-demo-2026");
    EXPECT_EQ(host.posted[1].GetString("passwordhash"),
              DeriveLoginHash("someone@example.com", key, "Brimel-demo-2026"));

    // Asked again for the count just sent: an error, not a loop.
    wxEVENT repeat = Reply("SERVER_iterations", {{{"_name", "data"}, {"iterations", "5000"}}});
    HandleLoginReply(host, repeat);
    EXPECT_EQ(host.reopens, 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Unknown Error: ErrorCode=SERVER_iterations");
}

TEST_F(LoginReply, RepliesWithoutTheirRowOrWithABadCountShowUnknownError)
{
    // The second column is the iterations value, and an empty one means that the reply has no row
    // at all. The counts cover zero, a negative, a word, and two numbers that are too large.
    const char* cases[][2] = {{"OK", ""},
                              {"SERVER_iterations", ""},
                              {"SERVER_gridreqd", ""},
                              {"SERVER_iterations", "0"},
                              {"SERVER_iterations", "-3"},
                              {"SERVER_iterations", "many"},
                              {"SERVER_iterations", "10000001"},
                              {"SERVER_iterations", "2147483647"}};
    for (auto& c : cases)
    {
        std::vector<Row> rows;
        if (*c[1] != '\0')
            rows.push_back({{"_name", "data"}, {"iterations", c[1]}});
        wxEVENT reply = Reply(c[0], rows);
        host.messages.clear();
        // The counter keeps growing through the loop, so each case is compared with the value just
        // before it.
        int closed = host.progressClosed;
        HandleLoginReply(host, reply);
        EXPECT_EQ(host.progressClosed, closed + 1);
        ASSERT_EQ(host.messages.size(), 1u) << c[0] << c[1];
        EXPECT_EQ(host.messages[0], wxString("Unknown Error: ErrorCode=") + c[0]);
    }
    // Checked after all cases: none of the refused counts took effect, and none led to a second
    // request beside the one from the fixture.
    EXPECT_EQ(IterationCount(), 500);
    EXPECT_EQ(host.posted.size(), 1u);
    EXPECT_TRUE(host.handovers.empty());
}

TEST_F(LoginReply, ErrorCodesMarkFieldsOrShowTheirMessages)
{
    struct Case
    {
        const char* code;
        const char* message;
    } cases[] = {
        {"SERVER_blacklisted",
         "Temporarily Suspended: Your account has been temporarily suspended (for 5 minutes) "
         "because of too many login attempt failures."},
        {"SERVER_iprestricted",
         "Restricted Access: We could not log you in to your account, because your IP address has changed."},
        {"SERVER_somethingnew", "Unknown Error: ErrorCode=SERVER_somethingnew"},
    };
    for (const Case& c : cases)
    {
        host.messages.clear();
        wxEVENT reply = Reply(c.code);
        HandleLoginReply(host, reply);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0], c.message);
    }
    // A wrong address or password is marked at its field, with the advice in the marker text,
    // instead of going through ShowMessage like the codes above.
    wxEVENT user = Reply("SERVER_usernamewrong");
    HandleLoginReply(host, user);
    EXPECT_EQ(host.emailMarker, "This email is invalid.\nPlease enter a different email.");
    wxEVENT password = Reply("SERVER_passwordwrong");
    HandleLoginReply(host, password);
    EXPECT_EQ(host.passwordMarker,
              "This password is incorrect.\nPlease enter a correct password\nand double check your email.");

    // Here the event's own rc is 2 and no XML is attached, so the message has to be built from the
    // transport code alone.
    wxEVENT transport(ReceiverOpen);
    transport.SetString("cmd", "brimelgetdataack");
    transport.SetLong("rc", 2);
    host.messages.clear();
    HandleLoginReply(host, transport);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(host.messages[0].EndsWith("Error: frameopen(2)"));
    EXPECT_EQ(host.remembered, 0);
}

// Each failure names its own cause, and the service's text is shown as one short line.
TEST_F(LoginReply, UnreadableRepliesAndHugeCodesAreToldAsWhatTheyAre)
{
    wxEVENT unreadable(ReceiverOpen);
    unreadable.SetString("cmd", "brimelgetdataack");
    unreadable.SetLong("rc", 2);
    // The rc is 2 as in a plain transport failure, yet the user must be told that a reply came and
    // was unreadable. These further fields make the difference.
    unreadable.SetLong("errorcode", 3);
    unreadable.SetLong("replyunreadable", 1);
    host.messages.clear();
    HandleLoginReply(host, unreadable);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Unknown Error: The service sent a reply that could not be read.\nPlease try "
                                "again later.");

    wxString huge = "SERVER_\nline";
    huge += wxString('x', 10 * 1000 * 1000);
    wxEVENT reply = Reply(huge);
    host.messages.clear();
    HandleLoginReply(host, reply);
    ASSERT_EQ(host.messages.size(), 1u);
    // The shown code is cut to 80 characters before the dots: "SERVER_", the replaced line break
    // and "line" take 12, which leaves room for 68 of the ten million x's. The line break appears
    // as a question mark, so the message stays on one line.
    EXPECT_EQ(host.messages[0], "Unknown Error: ErrorCode=SERVER_?line" + wxString('x', 68) + "...");
}

TEST_F(LoginReply, SecondFactorPromptsResendTheLogInWithTheEnteredValue)
{
    // One answer for each of the four replies below, in the same order: two entered values, a
    // cancel and an incomplete entry.
    host.answers = {{FactorAnswer::Entered, "123456"},
                    {FactorAnswer::Entered, "k,7,x,Q,"},
                    {FactorAnswer::Cancelled, ""},
                    {FactorAnswer::Incomplete, ""}};
    wxEVENT google = Reply("SERVER_googleauthreqd");
    HandleLoginReply(host, google);
    wxEVENT grid = Reply("SERVER_gridreqd", {{{"_name", "data"}, {"challenge", "A1 B2 C3 D4"}}});
    HandleLoginReply(host, grid);
    EXPECT_EQ(host.askedChallenge, "A1 B2 C3 D4");
    EXPECT_EQ(host.askedUser, "someone@example.com");
    wxEVENT cancelled = Reply("SERVER_mireloreqd");
    HandleLoginReply(host, cancelled);
    wxEVENT incomplete = Reply("SERVER_yubikeyreqd");
    HandleLoginReply(host, incomplete);

    ASSERT_EQ(host.asked.size(), 4u);
    EXPECT_EQ(host.asked[0], SecondFactor::GoogleAuth);
    EXPECT_EQ(host.asked[3], SecondFactor::Yubikey);
    // The fixture's request plus one for each entered value. Neither the cancel nor the incomplete
    // entry posts anything, and only the incomplete one shows a message.
    ASSERT_EQ(host.posted.size(), 3u);
    wxEVENT& again = host.posted[1];
    // The authenticator code travels in the "yubikeyotp" field, while the fields of the other
    // factors are present but empty.
    EXPECT_EQ(again.GetString("yubikeyotp"), "123456");
    EXPECT_EQ(again.GetString("mirelootp"), "");
    EXPECT_EQ(again.GetString("gridresponse"), "");
    // The repeated request leaves out fields that belong to the first one only.
    EXPECT_FALSE(again.Has("uuid"));
    EXPECT_FALSE(again.Has("iterations"));
    EXPECT_EQ(host.posted[2].GetString("gridresponse"), "k,7,x,Q,");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(host.messages[0].StartsWith("Decryption Failed: "));
}

TEST_F(LoginReply, SuccessRemembersKeepsTheLocalCopyAndHandsOver)
{
    const char* document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response/>";
    wxEVENT ok = Reply("OK", {{{"_name", "data"},
                               {"xml", document},
                               {"yubikeyenabled", "1"},
                               {"yubikeyofflineok", "0"},
                               {"otpsecretenckey", wxString(64, 'e')}}});
    HandleLoginReply(host, ok);
    EXPECT_EQ(host.remembered, 1);
    ASSERT_EQ(host.handovers.size(), 1u);
    EXPECT_EQ(host.handovers[0], document);
    wxString key = DeriveKeyHex("someone@example.com", "Brimel-demo-2026");
    EXPECT_EQ(AppProperty::PendingVaultKey.Get(), key);
    EXPECT_EQ(AppProperty::PendingEmail.Get(), "someone@example.com");
    EXPECT_EQ(AppProperty::CopyType.Get(), "yubikeyonline");
    SecureBytes outer = Decrypt(key.utf8_string(), AppProperty::CopyData.Get().utf8_string(), true, false);
    EXPECT_EQ(std::string(outer.begin(), outer.end()).rfind("type=yubikeyonline\ndata=", 0), 0u);

    wxEVENT refused = Reply(
        "OK", {{{"_name", "data"}, {"xml", document}, {"mireloenabled", "1"}, {"mireloofflineok", "2"}}});
    HandleLoginReply(host, refused);
    EXPECT_EQ(host.handovers.size(), 1u);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(host.messages[0].StartsWith("Multifactor Authentication Error: "));
}

// A second-factor error after the key was put to wait leaves nothing for a later Cancel to take.
TEST_F(LoginReply, AMultifactorErrorLeavesThePreviousOpenInPlace)
{
    AppProperty::VaultKey.Set("earlier-key");
    AppProperty::Email.Set("earlier@example.com");
    wxEVENT refused = Reply(
        "OK",
        {{{"_name", "data"}, {"xml", "<response/>"}, {"mireloenabled", "1"}, {"mireloofflineok", "2"}}});
    HandleLoginReply(host, refused);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(host.messages[0].StartsWith("Multifactor Authentication Error: "));
    PendingOpenResult cancelled = TakePendingOpen(Properties());
    EXPECT_FALSE(cancelled.dataLoaded);
    EXPECT_FALSE(cancelled.showEmail);
    EXPECT_EQ(AppProperty::VaultKey.Get(), "earlier-key");
    EXPECT_EQ(AppProperty::Email.Get(), "earlier@example.com");
}

// A failure this machine's owner can mend is told in words; any other keeps the general advice.
TEST_F(LoginReply, AnUnreadableCertificateStoreIsToldInWords)
{
    for (long code : {long(CURLE_SSL_CACERT_BADFILE), long(CURLE_COULDNT_CONNECT)})
    {
        wxEVENT failed(ReceiverOpen);
        failed.SetString("cmd", "brimelgetdataack");
        failed.SetLong("rc", 2);
        failed.SetLong("errorcode", code);
        HandleLoginReply(host, failed);
        ASSERT_FALSE(host.messages.empty());
        const wxString advice = code == CURLE_SSL_CACERT_BADFILE
                                    ? Http::SetupProblemText(code)
                                    : "We could not connect to the Internet.\nPlease check your Internet "
                                      "settings and try again.";
        EXPECT_EQ(host.messages.back(), "Internet Connectivity Failure: " + advice + "\nError: frameopen(2)");
        EXPECT_EQ(host.messages.back().Contains("install the ca-certificates package"),
                  code == CURLE_SSL_CACERT_BADFILE);
    }
}

// A reply that never arrived carries no document; reading one must not be attempted (nor reported).
TEST_F(LoginReply, TransportFailuresReportNoMissingDocument)
{
    for (const char* command : {"brimelgetdataack", "brimelverifyyubikeyotpack"})
    {
        // The buffer is shared, so it is emptied first; the entries read below then come from this
        // command alone.
        Diagnostics::ResetForTests();
        wxEVENT failed(ReceiverOpen);
        failed.SetString("cmd", command);
        failed.SetLong("rc", 2);
        failed.SetLong("errorcode", 1);
        if (wxString(command) == "brimelgetdataack")
        {
            HandleLoginReply(host, failed);
            ASSERT_FALSE(host.messages.empty());
            EXPECT_TRUE(host.messages.back().StartsWith("Internet Connectivity Failure: ")) << command;
        }
        else
        {
            VerifyReply reply;
            // Reading succeeds even though the transport failed: the failure is passed on in
            // transportRc for the caller to act on.
            ASSERT_TRUE(ReadVerifyReply(failed, reply));
            EXPECT_EQ(reply.transportRc, 2);
        }
        for (const wxString& entry : Diagnostics::BufferedEntries())
        {
            EXPECT_FALSE(entry.Contains("_xmldata")) << command << ": " << entry;
            EXPECT_FALSE(entry.Contains("m_xmldata")) << command << ": " << entry;
        }
    }
    // Leaves no entries of these staged failures to the tests that follow.
    Diagnostics::ResetForTests();
}
