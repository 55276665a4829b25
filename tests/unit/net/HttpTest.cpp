/*
 * Checks the Http class in two ways: tables of inputs for its static helpers, and whole exchanges
 * with a TestServer running inside the test process. A typical exchange calls Connect with a URL,
 * adds parameters, calls Request and then reads the body, or on failure the error text, the code
 * and the location. What the server recorded is compared with what the client reported, so a
 * request that should not have left is noticed as a count of zero. Diagnostics, the installed
 * prompts and the timeouts are shared between tests, which is why the fixture sets them again
 * before each one.
 */
#include "net/Http.h"

#include "TestServer.h"
#include "ground/Diagnostics.h"
#include "support/RecordingPrompts.h"
#include "support/TestHome.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <fstream>

namespace
{
struct EncodeCase
{
    const char* text; // UTF-8
    const char* encoded;
};

TEST(UrlEncode, EncodesExactlyTheReservedCharactersAndTheBlank)
{
    // A blank becomes a plus, so a literal plus has to become %2B or the two could not be told
    // apart. Reserved characters become a percent sign and two uppercase hex digits: in "a b&c"
    // the ampersand is 0x26, which gives "a+b%26c". Everything else passes through byte for byte,
    // including a tab and the bytes of UTF-8 letters.
    const EncodeCase cases[] = {
        {"a b&c", "a+b%26c"},
        {"\"<>%\\^[]`+$,@:;/!#?=&|", "%22%3C%3E%25%5C%5E%5B%5D%60%2B%24%2C%40%3A%3B%2F%21%23%3F%3D%26%7C"},
        {"AZaz09-_.~'()*{}", "AZaz09-_.~'()*{}"},
        {"\xc3\xa4\xe2\x82\xac", "\xc3\xa4\xe2\x82\xac"}, // letters outside ASCII stay as they are
        {"tab\there", "tab\there"},
        {"", ""},
    };
    for (const EncodeCase& c : cases)
        EXPECT_EQ(Http::UrlEncode(wxString::FromUTF8(c.text)).utf8_string(), c.encoded) << c.text;
}

struct LocationCase
{
    const char* url;
    const char* value;
    const char* location; // empty: not followed
};

TEST(ResolveLocation, OnlyTheSameSchemeHostAndPortAreFollowed)
{
    const LocationCase cases[] = {
        {"https://k.example/korvatin/api.php", "/moved/api.php", "https://k.example/moved/api.php"},
        {"https://k.example:8443/a", "moved/api.php;", "https://k.example:8443/moved/api.php"},
        {"https://k.example/a", "https://K.EXAMPLE:443/b", "https://K.EXAMPLE:443/b"},
        {"http://127.0.0.1:80/a", "http://127.0.0.1/b", "http://127.0.0.1/b"},
        {"http://127.0.0.1:80/a", "http://127.0.0.1:81/b", ""},
        {"http://127.0.0.1/a", "https://k.example/b", ""},
        {"http://127.0.0.1/a", "https://127.0.0.1/b", ""},
        {"https://k.example/a", "https://other.example/b", ""},
        {"https://k.example/a", "https://k.example@other.example/b", ""},
        {"https://k.example/a", "https://k.example.other.example/b", ""},
        {"https://k.example/a", "http://k.example/b", ""},
        {"https://k.example/a", "HTTP://k.example/b", ""},
    };
    for (const LocationCase& c : cases)
    {
        wxString url = c.url;
        wxString prefix = url.Left(url.find('/', url.find("://") + 3));
        EXPECT_EQ(Http::ResolveLocation(url, prefix, c.value), c.location) << c.url << " -> " << c.value;
    }
}

TEST(MaySendCredentials, OnlyOverHttpsOrToThisMachine)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://k.example/korvatin/api.php", true},
        {"http://localhost:8080/korvatin/api.php", true},
        {"http://127.0.0.1:8080/korvatin/api.php", true},
        {"http://[::1]:8080/korvatin/api.php", true},
        {"http://k.example/korvatin/api.php", false},
        {"http://127.0.0.1.k.example/korvatin/api.php", false},
        {"http://localhost.k.example/korvatin/api.php", false},
        {"http://localhost@k.example/korvatin/api.php", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(Http::MaySendCredentials(url), allowed) << url;
}

class HttpTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        Diagnostics::ResetForTests();
        // The prompts object is shared by the tests, and they compare its question counter with
        // fixed numbers, so an earlier test's questions or queued answers must not carry over.
        RecordingPrompts::Installed().Clear();
        // The probe is gone when SetUp returns, so these settings can reach a test's own Http
        // objects only as process-wide state.
        Http probe;
        probe.SetOption(HTTP_OPTION_PROCESS, HTTP_OPTION_SEND_TIMEOUT, 30000);
        probe.SetOption(HTTP_OPTION_PROCESS, HTTP_OPTION_RECEIVE_TIMEOUT, 30000);
    }

    // Reads the whole body with a single call. A failure is recorded with EXPECT because the
    // ASSERT macros return without a value and cannot be used in a function that returns a string.
    static std::string ReadAll(Http& http)
    {
        SecureBytes body;
        std::size_t bytesRead = 0;
        // A size of 0 asks for everything at once, unlike the capped reads in the piecewise test.
        // The body starts empty, so the reported count must equal its size.
        EXPECT_TRUE(http.ReadBody(body, 0, bytesRead));
        EXPECT_EQ(bytesRead, body.size());
        return std::string(body.begin(), body.end());
    }
};

TEST_F(HttpTest, PostsTheFormInKeyOrderAsUtf8WithTheQueryInThePath)
{
    TestServer server([](const httplib::Request&, httplib::Response& response)
                      { response.set_content("ok", "text/plain"); });
    Http http;
    ASSERT_TRUE(http.Connect(server.BaseUrl() + "korvatin/api.php?v=1", false));
    // The URL already carries "?v=1", so this parameter has to be joined with an ampersand and not
    // with a second question mark.
    http.AddQueryParam("reqid", "7");
    // The three form fields are added out of order on purpose: zeta, alpha, mid=dle must arrive as
    // alpha, mid=dle, zeta.
    http.AddParam("zeta", "a b&c");
    http.AddParam("alpha", wxString::FromUTF8("\xc3\xa4"));
    http.AddParam("mid=dle", "x");
    ASSERT_TRUE(http.Request("FORMPOST", "")) << http.ErrorText();
    EXPECT_EQ(ReadAll(http), "ok");

    // ASSERT and not EXPECT, because the next line takes element 0 of the list.
    ASSERT_EQ(server.RequestCount(), 1u);
    TestServer::Received received = server.Requests()[0];
    EXPECT_EQ(received.target, "/korvatin/api.php?v=1&reqid=7");
    // Names are encoded as well as values: the equals sign inside "mid=dle" becomes %3D, otherwise
    // a server would read a field "mid" with the value "dle=x".
    EXPECT_EQ(received.body, "alpha=\xc3\xa4&mid%3Ddle=x&zeta=a+b%26c");
}

TEST_F(HttpTest, StatusOtherThan200FailsWithTheStatusInTheText)
{
    TestServer server([](const httplib::Request&, httplib::Response& response) { response.status = 500; });
    Http http;
    ASSERT_TRUE(http.Connect(server.BaseUrl() + "korvatin/api.php", false));
    EXPECT_FALSE(http.Request("FORMPOST", ""));
    EXPECT_EQ(http.ErrorText(), "Received statuscode=500");
    // The code stays 0 because the transfer itself worked. A caller tells a refused answer from a
    // broken connection by this code, not by the result of Request alone.
    EXPECT_EQ(http.ErrorCode(), 0);
    EXPECT_TRUE(http.Location().empty());
}

TEST_F(HttpTest, RedirectReportsTheLocationForTheCaller)
{
    TestServer server(
        [](const httplib::Request&, httplib::Response& response)
        {
            response.status = 302;
            response.set_header("Location", "/elsewhere/api.php");
        });
    Http http;
    ASSERT_TRUE(http.Connect(server.BaseUrl() + "korvatin/api.php", false));
    // Request does not follow the redirect itself. It returns false and leaves the target in
    // Location, so the decision to go there stays with the caller.
    EXPECT_FALSE(http.Request("FORMPOST", ""));
    // The server sent only a path. BaseUrl ends in a slash, so the expected value is the full
    // address on the same host and port.
    EXPECT_EQ(http.Location(), server.BaseUrl() + "elsewhere/api.php");
}

TEST_F(HttpTest, FailureToConnectIsRecordedWithLibcurlsText)
{
    int closedPort = 0;
    {
        // This server exists only to obtain a port number. It is destroyed at the end of the
        // block, so the connections below go to a port it no longer serves.
        TestServer gone([](const httplib::Request&, httplib::Response&) {});
        closedPort = gone.Port();
    }
    Http http;
    // With false as the second argument Connect succeeds although nothing answers, and the failure
    // shows up in Request.
    ASSERT_TRUE(http.Connect(wxString::Format("http://127.0.0.1:%d/korvatin/api.php", closedPort), false));
    EXPECT_FALSE(http.Request("FORMPOST", ""));
    EXPECT_EQ(http.ErrorCode(), CURLE_COULDNT_CONNECT);
    EXPECT_TRUE(http.ErrorText().StartsWith("HttpOpenRequest\n")) << http.ErrorText();

    Http ping;
    // With true Connect tries to reach the server itself, so the same dead port already fails
    // here. The first line of the error text names the step that failed and so tells the two cases
    // apart.
    EXPECT_FALSE(ping.Connect(wxString::Format("http://127.0.0.1:%d/", closedPort), true));
    EXPECT_EQ(ping.ErrorCode(), CURLE_COULDNT_CONNECT);
    EXPECT_TRUE(ping.ErrorText().StartsWith("InternetCheckConnection\n")) << ping.ErrorText();

    Http bad;
    // A scheme that is neither http nor https is turned down while the URL is taken apart, before
    // any connection.
    EXPECT_FALSE(bad.Connect("ftp://127.0.0.1/file", false));
    EXPECT_TRUE(bad.ErrorText().StartsWith("InternetCrackUrl\n")) << bad.ErrorText();
}

TEST_F(HttpTest, SelfSignedServerIsRefusedBeforeAnythingIsSent)
{
    TestServer server([](const httplib::Request&, httplib::Response& response)
                      { response.set_content("ok", "text/plain"); },
                      TestServer::Kind::SelfSignedHttps);
    Http http;
    ASSERT_TRUE(http.Connect(server.BaseUrl() + "korvatin/api.php", false));
    http.AddParam("secret", "hash");
    EXPECT_FALSE(http.Request("FORMPOST", ""));
    EXPECT_EQ(http.ErrorCode(), CURLE_PEER_FAILED_VERIFICATION) << http.ErrorText();
    // The handshake fails before the form is written, so the handler never runs and the "secret"
    // field stays on the client.
    EXPECT_EQ(server.RequestCount(), 0u);
}

// A machine without the ca-certificates package: the failure names the store and what to install,
// for a request and for the connection check alike, it is not tried again, and nothing is sent.
TEST_F(HttpTest, AnUnreadableCertificateStoreIsNamedWithWhatToInstall)
{
    TestServer server([](const httplib::Request&, httplib::Response& response)
                      { response.set_content("ok", "text/plain"); },
                      TestServer::Kind::SelfSignedHttps);
    const std::string folder = TestHome::NewFolder("store").utf8_string();
    // Opening the stream creates the file, and nothing is written to it. Both temporaries close at
    // the end of their statement, so the files are complete before the loop uses them.
    std::ofstream(folder + "/empty.crt").flush();
    std::ofstream(folder + "/junk.crt") << "not a certificate\n";
    // Four ways for a store to be unusable: no such file, a folder in its place, an empty file and
    // a file without a certificate. All of them must end in the same code and the same words.
    for (const std::string& store :
         {folder + "/missing.crt", folder, folder + "/empty.crt", folder + "/junk.crt"})
    {
        // Lives for one round of the loop. Its destructor puts the system's store back even when
        // an ASSERT leaves the test early.
        CertificateStoreScope broken(store);
        EXPECT_EQ(Http::CertificateStore(), store);
        const wxString words = wxString::FromUTF8(UnreadableStoreText(store));

        Http http;
        ASSERT_TRUE(http.Connect(server.BaseUrl() + "korvatin/api.php", false));
        http.AddParam("secret", "hash");
        EXPECT_FALSE(http.Request("FORMPOST", ""));
        EXPECT_EQ(http.ErrorCode(), CURLE_SSL_CACERT_BADFILE) << store;
        EXPECT_EQ(http.ErrorText(), "HttpOpenRequest\n" + words);
        EXPECT_TRUE(http.Permanent()) << store;

        Http ping;
        // The connection check goes through the same certificate setup, so only the first line of
        // its text differs from that of the request.
        EXPECT_FALSE(ping.Connect(server.BaseUrl(), true));
        EXPECT_EQ(ping.ErrorCode(), CURLE_SSL_CACERT_BADFILE) << store;
        EXPECT_EQ(ping.ErrorText(), "InternetCheckConnection\n" + words);
    }
    EXPECT_EQ(server.RequestCount(), 0u);

    // Without a test's store the words name the file libcurl reads, the system's store.
    EXPECT_NE(Http::CertificateStore(), "");
    // The parentheses are part of the search so that the whole path has to match, not just the
    // beginning of a longer one.
    EXPECT_TRUE(
        Http::SetupProblemText(CURLE_SSL_CACERT_BADFILE).Contains("(" + Http::CertificateStore() + ")"));
    // Success, a refused connection and a certificate that fails verification are not setup
    // problems and get no advice to install anything.
    for (long other : {0L, long(CURLE_COULDNT_CONNECT), long(CURLE_PEER_FAILED_VERIFICATION)})
        EXPECT_EQ(Http::SetupProblemText(other), "") << other;
}

TEST_F(HttpTest, ServerAuthenticationAsksAndResendsOrFails)
{
    // "user:pass" in base64.
    TestServer server(
        [](const httplib::Request& request, httplib::Response& response)
        {
            if (request.get_header_value("Authorization") == "Basic dXNlcjpwYXNz")
                response.set_content("in", "text/plain");
            else
            {
                response.status = 401;
                response.set_header("WWW-Authenticate", "Basic realm=\"test\"");
            }
        });
    RecordingPrompts& prompts = RecordingPrompts::Installed();

    // One answer is queued for two clients. The first uses it up, and the second finds the queue
    // empty, which counts as a dismissed prompt.
    prompts.QueueCredentials("user", "pass");
    Http answered;
    ASSERT_TRUE(answered.Connect(server.BaseUrl() + "korvatin/api.php", false));
    // One call covers the whole exchange: the 401, the question to the user and the second request
    // with the Authorization header.
    ASSERT_TRUE(answered.Request("FORMPOST", "")) << answered.ErrorText();
    EXPECT_EQ(ReadAll(answered), "in");
    EXPECT_EQ(prompts.CredentialQuestions(), 1);

    Http dismissed;
    ASSERT_TRUE(dismissed.Connect(server.BaseUrl() + "korvatin/api.php", false));
    EXPECT_FALSE(dismissed.Request("FORMPOST", ""));
    EXPECT_EQ(dismissed.ErrorText(), "Server Authentication Failed");
    // The counter runs on from the first client, so 2 means one question for each. The second
    // client did not inherit the credentials typed for the first.
    EXPECT_EQ(prompts.CredentialQuestions(), 2);
}

TEST_F(HttpTest, PiecewiseReadsHandOutTheBodyInOrderWithItsLength)
{
    // Declared before the server because the handler holds a reference to it, and so it is
    // destroyed after the server.
    const std::string content(10000, 'x');
    TestServer server([&content](const httplib::Request&, httplib::Response& response)
                      { response.set_content(content + "end", "text/plain"); });
    Http http;
    ASSERT_TRUE(http.Connect(server.BaseUrl() + "korvatin/api.php", false));
    ASSERT_TRUE(http.Request("FORMPOST", ""));
    long length = 0;
    ASSERT_TRUE(http.QueryResultLong(HTTP_QUERY_CONTENT_LENGTH, length));
    // 10000 times "x" plus the three letters of "end".
    EXPECT_EQ(length, 10003);

    SecureBytes body;
    std::size_t bytesRead = 0;
    int reads = 0;
    // Each call appends to the body, and a call that delivers 0 bytes marks the end. The word
    // "end" sits behind the equal letters so that a lost or misplaced tail would show.
    do
    {
        ASSERT_TRUE(http.ReadBody(body, 4096, bytesRead));
        EXPECT_LE(bytesRead, 4096u);
        ++reads;
    } while (bytesRead != 0);
    EXPECT_EQ(std::string(body.begin(), body.end()), content + "end");
    // 10003 bytes in pieces of at most 4096 need three reads, and the empty one that ends the loop
    // makes four. More are allowed, since a read may return less than its limit.
    EXPECT_GE(reads, 4);
}

TEST_F(HttpTest, UsageErrorsAreReported)
{
    Http http;
    SecureBytes body;
    std::size_t bytesRead = 0;
    long value = 0;
    // No Connect has been called on this object, so each of these calls has to return false
    // instead of working on a missing connection.
    EXPECT_FALSE(http.Request("FORMPOST", ""));
    EXPECT_FALSE(http.ReadBody(body, 0, bytesRead));
    EXPECT_FALSE(http.QueryResultLong(HTTP_QUERY_STATUS_CODE, value));
    EXPECT_FALSE(http.SetOption(HTTP_OPTION_OPEN, HTTP_OPTION_SEND_TIMEOUT, 1));
    // 9 is not a known handle type. It must be reported with its number, separately from a known
    // type whose handle is not open.
    EXPECT_FALSE(http.SetOption(9, HTTP_OPTION_SEND_TIMEOUT, 1));
    // Taken after the failing calls, since the lambda below searches this copy and not the live
    // buffer.
    std::vector<wxString> entries = Diagnostics::BufferedEntries();
    // The separators on both sides make the text fill its whole field, so a longer message that
    // merely contains it does not count. The field before it must be "error".
    auto reported = [&entries](const wxString& text)
    {
        for (const wxString& entry : entries)
            if (entry.Contains("_KVMSG_error_KVMSG_" + text + "_KVMSG_"))
                return true;
        return false;
    };
    EXPECT_TRUE(reported("Request() - invalid usage"));
    EXPECT_TRUE(reported("QueryResultLong usage error"));
    EXPECT_TRUE(reported("GetOptionHandle(HTTP_OPTION_OPEN) - handle not open"));
    EXPECT_TRUE(reported("GetOptionHandle() - invalid type=9"));
}
} // namespace

namespace
{
// Points libcurl's proxy environment at `proxy` for the life of the object.
class ProxyEnvironment
{
  public:
    // The name is lowercase because libcurl ignores HTTP_PROXY in capitals. Both spellings of
    // no_proxy are removed, as an exception set on the test machine could let requests bypass the
    // proxy.
    explicit ProxyEnvironment(const std::string& proxy)
    {
        ::setenv("http_proxy", proxy.c_str(), 1);
        ::unsetenv("no_proxy");
        ::unsetenv("NO_PROXY");
    }
    ~ProxyEnvironment() { ::unsetenv("http_proxy"); }
};

TEST_F(HttpTest, ProxyAuthenticationAsksAndResendsOrFails)
{
    // An ordinary TestServer can play the proxy: for an http URL the client sends the complete
    // request to the proxy, and here the proxy answers it itself.
    TestServer proxy(
        [](const httplib::Request& request, httplib::Response& response)
        {
            if (request.get_header_value("Proxy-Authorization") == "Basic dXNlcjpwYXNz") // user:pass
                response.set_content("via proxy", "text/plain");
            else
            {
                response.status = 407;
                response.set_header("Proxy-Authenticate", "Basic realm=\"proxy\"");
            }
        });
    ProxyEnvironment environment("http://127.0.0.1:" + std::to_string(proxy.Port()));
    RecordingPrompts& prompts = RecordingPrompts::Installed();

    prompts.QueueCredentials("user", "pass");
    Http answered;
    // Names under .invalid never resolve, so an answer can only have come through the proxy.
    ASSERT_TRUE(answered.Connect("http://service.invalid/korvatin/api.php", false));
    ASSERT_TRUE(answered.Request("FORMPOST", "")) << answered.ErrorText();
    EXPECT_EQ(ReadAll(answered), "via proxy");

    Http dismissed;
    ASSERT_TRUE(dismissed.Connect("http://service.invalid/korvatin/api.php", false));
    EXPECT_FALSE(dismissed.Request("FORMPOST", ""));
    EXPECT_EQ(dismissed.ErrorText(), "Proxy Authentication Failed");
    // As with server authentication, the total covers both clients: one answered question and one
    // dismissed.
    EXPECT_EQ(prompts.CredentialQuestions(), 2);
}
} // namespace
