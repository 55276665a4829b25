#include "messaging/ThreadSend.h"

#include "PoolFixture.h"
#include "ReplyCatcher.h"
#include "TestServer.h"
#include "ground/AppProperties.h"
#include "ground/Diagnostics.h"
#include "net/Envelope.h"
#include "net/Http.h"
#include "session/Login.h"
#include "support/RecordingPrompts.h"
#include "support/TestHome.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>

namespace
{
// The root's rc text "OK" becomes the number 0 in the reply event, and the two rows let a test
// check row order through m_rows[1].
const char* const ValidReply = "<korvatin rc=\"OK\"><row a=\"1\"/><row a=\"2\"/></korvatin>";

class ThreadSendTest : public PoolFixture
{
  protected:
    // Starts the pools against `server`; watchdogs fire at the send time-out itself.
    void Start(TestServer& server, ThreadSend::Timing timing = ThreadSend::Timing{0})
    {
        // The address comes from the running server, so a test has to construct its server before
        // it calls this.
        StartPool(server.BaseUrl(), timing);
    }
};

TEST_F(ThreadSendTest, AValidReplyReachesTheCallerWithItsParsedDocument)
{
    TestServer server([](const httplib::Request&, httplib::Response& response)
                      { TestServer::Reply(response, ValidReply); });
    Start(server);
    ReplyCatcher::Caught reply = Send(m_caller.NewRequest("brimelgetdataack"));
    EXPECT_EQ(reply.event.GetString("cmd"), "brimelgetdataack");
    EXPECT_EQ(reply.event.GetId(), ReceiverOpen);
    EXPECT_EQ(reply.event.GetLong("rc"), 0);
    // Fatal on failure, because the following lines dereference the document.
    ASSERT_NE(reply.xml, nullptr);
    EXPECT_EQ(reply.xml->GetXMLRC(), "OK");
    ASSERT_EQ(reply.xml->m_rows.size(), 2u);
    EXPECT_EQ(reply.xml->m_rows[1]["a"], "2");
    EXPECT_TRUE(reply.onMainThread);
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(ThreadSendTest, TheBodyCarriesTheEnvelopeInKeyOrderAndReqidOnlyInTheQuery)
{
    TestServer server([](const httplib::Request&, httplib::Response& response)
                      { TestServer::Reply(response, ValidReply); });
    Start(server);
    // 26 characters is the shortest length that is sent, so wxsessid has to appear at the end of
    // the body.
    AppProperty::SessionId.Set(wxString('s', 26));
    wxEVENT request = m_caller.NewRequest();
    // Both halves of the pair are tested: the blank and ampersand in the key become a+b%26c, while
    // the non-ASCII letters in the value keep their raw UTF-8 bytes.
    request.SetString("a b&c", wxString::FromUTF8("gr\xc3\xbc\xc3\x9f"));
    request.SetLong("delta", -5);
    // A leading underscore marks a key as an instruction to the pools; the expected body below has
    // no trace of it.
    request.SetString("_private", "never sent");
    Send(request);

    ASSERT_EQ(server.RequestCount(), 1u);
    TestServer::Received received = server.Requests()[0];
    EXPECT_EQ(received.path, "/korvatin/api.php");
    EXPECT_TRUE(received.query.count("reqid"));
    // Fields are sorted by key, whatever order they were set in, so korvatinversion precedes
    // kvcompiledate ('o' before 'v'). The build date contains blanks and the time contains colons,
    // so both must go through the same encoding as the body: 12:34:56 is sent as 12%3A34%3A56.
    std::string expected = "a+b%26c=gr\xc3\xbc\xc3\x9f&cmd=brimelgetdata&delta=-5&korvatinappname=brimel"
                           "&korvatinversion=2.0.2&kvcompiledate=" +
                           Http::UrlEncode(BuildDate()).utf8_string() +
                           "&kvcompiletime=" + Http::UrlEncode(BuildTime()).utf8_string() +
                           "&wxsessid=" + std::string(26, 's');
    EXPECT_EQ(received.body, expected);
}

TEST_F(ThreadSendTest, ASessionIdOf25CharactersIsNotSent)
{
    TestServer server([](const httplib::Request&, httplib::Response& response)
                      { TestServer::Reply(response, ValidReply); });
    Start(server);
    // The longest length that is still left out, one below the 26 used in the test above.
    AppProperty::SessionId.Set(wxString('s', 25));
    Send(m_caller.NewRequest());
    EXPECT_EQ(server.Requests()[0].body.find("wxsessid"), std::string::npos);
}

TEST_F(ThreadSendTest, ReplyRowsSetTheSessionIdButAnEmptyOneLeavesIt)
{
    // Atomic because the handler increments it on a server thread. It is declared before the
    // server so that it outlives the handler that refers to it.
    std::atomic<int> call{0};
    TestServer server(
        [&call](const httplib::Request&, httplib::Response& response)
        {
            TestServer::Reply(response, ++call == 1
                                            ? "<korvatin rc=\"OK\"><s server_sessionid=\"first\"/></korvatin>"
                                            : "<korvatin rc=\"OK\"><s server_sessionid=\"\"/></korvatin>");
        });
    Start(server);
    Send(m_caller.NewRequest());
    EXPECT_EQ(AppProperty::SessionId.Get(), "first");
    Send(m_caller.NewRequest());
    // The second reply did carry the attribute, but with an empty value, and that must not wipe
    // the id stored from the first.
    EXPECT_EQ(AppProperty::SessionId.Get(), "first");
}

TEST_F(ThreadSendTest, AServerThatNeverAnswersIsAbortedByTheWatchdogOnEachAttempt)
{
    // The handler refers to the server that is still being constructed here. That works because no
    // request can arrive before Start hands out the address.
    TestServer server([&](const httplib::Request&, httplib::Response&) { server.Hold(); });
    Start(server);
    wxEVENT request = m_caller.NewRequest();
    // With the zero margin from Start, the watchdog fires after one second per attempt, so the two
    // attempts take about two seconds.
    request.SetLong("_sendtimeout", 1);
    ReplyCatcher::Caught reply = Send(request);
    EXPECT_EQ(reply.event.GetLong("rc"), 2);
    // The watchdog stops the transfer from within a libcurl callback, so the code is this one and
    // not libcurl's own time-out code.
    EXPECT_EQ(reply.event.GetLong("errorcode"), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_TRUE(reply.event.GetString("errordesc").StartsWith("HttpOpenRequest\n"))
        << reply.event.GetString("errordesc");
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(m_pool->State().Size(), 0u); // both attempts have ended
}

TEST_F(ThreadSendTest, KeepingTheProcessSendTimeoutAlsoGivesTheWatchdogThatTime)
{
    TestServer server(
        [](const httplib::Request&, httplib::Response& response)
        {
            // 1.5 seconds lies between the 1 second a wrongly computed watchdog would allow (-1 +
            // 2) and the 30 seconds of the process setting.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            TestServer::Reply(response, ValidReply);
        });
    Start(server, ThreadSend::Timing{});
    // Set at process level through a temporary object, so the value also applies to the handle the
    // worker uses later.
    Http().SetOption(HTTP_OPTION_PROCESS, HTTP_OPTION_SEND_TIMEOUT, 30000);
    wxEVENT request = m_caller.NewRequest();
    request.SetLong("_sendtimeout", -1); // a watchdog of -1 + 2 seconds would abort this slow reply
    ReplyCatcher::Caught reply = Send(request);
    EXPECT_EQ(reply.event.GetLong("rc"), 0) << reply.event.GetString("errordesc");
    // A single request shows that the first attempt survived and the result did not come from a
    // retry.
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(ThreadSendTest, AFailingStatusIsRetriedOnceThenReported)
{
    TestServer server([](const httplib::Request&, httplib::Response& response) { response.status = 500; });
    Start(server);
    ReplyCatcher::Caught reply = Send(m_caller.NewRequest());
    EXPECT_TRUE(Failed(reply, "Received statuscode=500"));
    // Without a _retries value a request gets one retry: 1 + 1 = 2 requests.
    EXPECT_EQ(server.RequestCount(), 2u);
}

TEST_F(ThreadSendTest, BodiesThatAreNotValidRepliesGiveErrorcode3)
{
    // Each body breaks a different rule: well-formed XML, the expected root name, an rc attribute
    // on the root, and no text between elements.
    const char* bodies[] = {
        "not xml at all <",
        "<otherroot rc=\"OK\"/>",
        "<korvatin><row/></korvatin>",
        "<korvatin rc=\"OK\"><a/>text<b/></korvatin>",
    };
    // The handler reads this through a reference at the time it answers. The loop changes it only
    // between calls to Send, when the previous reply has already come back.
    std::string body;
    TestServer server([&body](const httplib::Request&, httplib::Response& response)
                      { TestServer::Reply(response, body); });
    Start(server);
    for (const char* candidate : bodies)
    {
        body = candidate;
        ReplyCatcher::Caught reply = Send(m_caller.NewRequest());
        EXPECT_EQ(reply.event.GetLong("rc"), 2) << candidate;
        EXPECT_EQ(reply.event.GetLong("errorcode"), 3) << candidate;
        EXPECT_TRUE(reply.event.GetString("errordesc").StartsWith("XML parse error row=")) << candidate;
        EXPECT_EQ(reply.xml, nullptr);
    }
    EXPECT_EQ(server.RequestCount(), 4u); // a document arrived: nothing to retry
}

TEST_F(ThreadSendTest, ARedirectIsFollowedWithoutCostingAnAttempt)
{
    TestServer server(
        [](const httplib::Request& request, httplib::Response& response)
        {
            // The first path redirects and any other path answers, so success proves that the
            // second location was really requested.
            if (request.path == "/korvatin/api.php")
            {
                response.status = 302;
                response.set_header("Location", "/moved/api.php");
            }
            else
                TestServer::Reply(response, ValidReply);
        });
    Start(server);
    wxEVENT request = m_caller.NewRequest();
    // If the redirect used up an attempt, none would be left for the new location and rc would not
    // be 0.
    request.SetLong("_retries", 0); // one attempt only
    ReplyCatcher::Caught reply = Send(request);
    EXPECT_EQ(reply.event.GetLong("rc"), 0) << reply.event.GetString("errordesc");
    ASSERT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(server.Requests()[1].path, "/moved/api.php");
    // The followed request gets a fresh reqid; the old query is not carried over.
    EXPECT_NE(server.Requests()[0].query.find("reqid")->second,
              server.Requests()[1].query.find("reqid")->second);
}

TEST_F(ThreadSendTest, ARedirectLoopEndsAsAFailure)
{
    TestServer server(
        [](const httplib::Request&, httplib::Response& response)
        {
            response.status = 302;
            // The target is the requested path itself, so following it can never reach an answer.
            response.set_header("Location", "/korvatin/api.php");
        });
    Start(server);
    ReplyCatcher::Caught reply = Send(m_caller.NewRequest());
    EXPECT_EQ(reply.event.GetLong("rc"), 2);
    EXPECT_TRUE(reply.event.GetString("errordesc").StartsWith("Too many redirects"));
    // The first request plus MaxRedirects followed ones; a limit of 5 would give 6. The exact
    // count also shows that the whole chain is not started again by a retry.
    EXPECT_EQ(server.RequestCount(), static_cast<std::size_t>(ThreadSend::MaxRedirects + 1));
}

TEST_F(ThreadSendTest, ServerAuthenticationIsAskedFromTheWorkerAndResentOrFails)
{
    TestServer server(
        [](const httplib::Request& request, httplib::Response& response)
        {
            if (request.get_header_value("Authorization") == "Basic dXNlcjpwYXNz") // user:pass
                TestServer::Reply(response, ValidReply);
            else
            {
                response.status = 401;
                response.set_header("WWW-Authenticate", "Basic realm=\"test\"");
            }
        });
    Start(server);
    // One answer is queued for two requests. The first question uses it up and the second finds
    // nothing, which counts as a dismissed prompt.
    RecordingPrompts::Installed().QueueCredentials("user", "pass");
    ReplyCatcher::Caught given = Send(m_caller.NewRequest());
    EXPECT_EQ(given.event.GetLong("rc"), 0) << given.event.GetString("errordesc");

    wxEVENT request = m_caller.NewRequest();
    // Limits the dismissed request to one attempt, so that a retry cannot add another question to
    // the count below.
    request.SetLong("_retries", 0);
    ReplyCatcher::Caught dismissed = Send(request);
    EXPECT_TRUE(Failed(dismissed, "Server Authentication Failed"));
    // Two questions in total: the login given for the first request was not reused for the second.
    EXPECT_EQ(RecordingPrompts::Installed().CredentialQuestions(), 2);
}

TEST_F(ThreadSendTest, ASelfSignedServerIsRefusedAndReceivesNothing)
{
    TestServer server([](const httplib::Request&, httplib::Response& response)
                      { TestServer::Reply(response, ValidReply); },
                      TestServer::Kind::SelfSignedHttps);
    Start(server);
    ReplyCatcher::Caught reply = Send(m_caller.NewRequest());
    EXPECT_EQ(reply.event.GetLong("rc"), 2);
    EXPECT_EQ(reply.event.GetLong("errorcode"), CURLE_PEER_FAILED_VERIFICATION);
    // The certificate is checked during the TLS handshake, before any HTTP data is sent, so the
    // handler never runs.
    EXPECT_EQ(server.RequestCount(), 0u);
}

// Without a readable certificate store the open window's message says so and what to install,
// in place of a bare transport code.
TEST_F(ThreadSendTest, AnUnreadableCertificateStoreReachesTheOpenWindowInWords)
{
    TestServer server([](const httplib::Request&, httplib::Response& response)
                      { TestServer::Reply(response, ValidReply); },
                      TestServer::Kind::SelfSignedHttps);
    const std::string store = TestHome::NewFolder("store").utf8_string() + "/ca-certificates.crt";
    CertificateStoreScope missing(store);
    Start(server);
    ReplyCatcher::Caught reply = Send(m_caller.NewRequest());
    EXPECT_EQ(reply.event.GetLong("rc"), 2);
    EXPECT_EQ(reply.event.GetLong("errorcode"), CURLE_SSL_CACERT_BADFILE);
    EXPECT_EQ(server.RequestCount(), 0u);
    const wxString words = wxString::FromUTF8(UnreadableStoreText(store));
    EXPECT_TRUE(reply.event.GetString("errordesc").Contains(words)) << reply.event.GetString("errordesc");

    EXPECT_EQ(TransportCause(reply.event), words);
    EXPECT_EQ(ConnectivityFailureText(reply.event.GetLong("rc"), TransportCause(reply.event)),
              words + "\nError: frameopen(2)");
    VerifyReply verify;
    reply.event.SetString("cmd", "brimelverifyyubikeyotpack");
    ASSERT_TRUE(ReadVerifyReply(reply.event, verify));
    EXPECT_EQ(verify.transportCause, words);
}

TEST_F(ThreadSendTest, AThirdRequestWaitsWhileBothRequestWorkersAreBusy)
{
    TestServer server(
        [&](const httplib::Request& request, httplib::Response& response)
        {
            // Requests 1 and 2 block until released, while request 3 is answered as soon as it
            // arrives.
            if (request.get_param_value("n") != "3")
                server.Hold();
            TestServer::Reply(response, ValidReply);
        });
    Start(server);
    for (long n : {1, 2, 3})
    {
        wxEVENT request = m_caller.NewRequest();
        request.SetLong("n", n);
        // Post does not wait for a reply, so all three requests are handed over while the first
        // two are held.
        m_pool->Post(request, "brimelgetdata");
    }
    ASSERT_TRUE(server.WaitForRequests(2));
    // Gives a third request time to arrive if it wrongly could; checking the count at once would
    // prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(server.RequestCount(), 2u);

    // Frees one of the two held requests. Its worker then picks up the third, while the other
    // stays blocked until the next Release.
    server.Release(1);
    ASSERT_TRUE(server.WaitForRequests(3));
    // The leading ampersand is certain because n sorts after cmd and the korvatin and kv fields.
    EXPECT_NE(server.Requests()[2].body.find("&n=3"), std::string::npos);
    server.Release(1);
    ASSERT_TRUE(m_caller.WaitFor(3));
    for (ReplyCatcher::Caught& reply : m_caller.m_caught)
        EXPECT_EQ(reply.event.GetLong("rc"), 0);
}

TEST_F(ThreadSendTest, StoppingThePoolsAbortsTransfersInFlightAndEndsAllSixWorkers)
{
    TestServer server([&](const httplib::Request&, httplib::Response&) { server.Hold(); });
    // Taken before the pools start, so the checks measure only their workers: three pools of two
    // threads each.
    int before = Thread::Running();
    Start(server, ThreadSend::Timing{}); // watchdogs far in the future
    EXPECT_EQ(Thread::Running(), before + 6);
    wxEVENT request = m_caller.NewRequest();
    m_pool->Post(request, "brimelgetdata");
    ASSERT_TRUE(server.WaitForRequests(1));
    // Deleting the pool returns only after its workers have ended, so the thread count can be
    // checked right away.
    m_pool.reset();
    EXPECT_EQ(Thread::Running(), before);
    // An aborted request still produces a reply, so a caller is not left waiting when the pools go
    // down.
    ASSERT_TRUE(m_caller.WaitFor(1));
    EXPECT_EQ(m_caller.m_caught[0].event.GetLong("rc"), 2);
    EXPECT_EQ(server.RequestCount(), 1u); // no further attempt once stopping
}

TEST_F(ThreadSendTest, ARequestWithoutACallerIsSentAndItsReplyFreed)
{
    TestServer server([](const httplib::Request&, httplib::Response& response)
                      { TestServer::Reply(response, ValidReply); });
    Start(server);
    // Built directly and not through NewRequest, so it names nobody to reply to.
    wxEVENT request;
    request.SetString("user", "x");
    m_pool->Post(request, "delete");
    // Without this wait the pool could be stopped before the request had been sent.
    ASSERT_TRUE(server.WaitForRequests(1));
    m_pool.reset(); // the receive pool finishes its work before it ends
    // Runs whatever is queued for the main thread, so that a reply sent by mistake would show up
    // in the next check.
    ProcessMainThreadEvents();
    EXPECT_TRUE(m_caller.m_caught.empty());
    EXPECT_EQ(server.Requests()[0].body.find("cmd=delete"), 0u);
}

TEST_F(ThreadSendTest, PiecewiseReadsSendProgressRepliesBeforeTheFinalOne)
{
    // 23 characters, 5000 of padding and 3 more make 5026, which takes several reads of 2048.
    const std::string document = "<korvatin rc=\"OK\" pad=\"" + std::string(5000, 'f') + "\"/>";
    TestServer server([&document](const httplib::Request&, httplib::Response& response)
                      { TestServer::Reply(response, document); });
    Start(server);
    wxEVENT request = m_caller.NewRequest("doneack");
    request.SetString("_callbackprogress", "progressack");
    request.SetLong("_readsize", 2048);
    m_pool->Post(request, "brimelgetdata");
    ASSERT_TRUE(m_caller.WaitFor(1));
    // The number of progress replies depends on how the reads fall, so the loop asks for one more
    // reply at a time until the final one is last.
    while (m_caller.m_caught.back().event.GetString("cmd") != "doneack")
        ASSERT_TRUE(m_caller.WaitFor(m_caller.m_caught.size() + 1));

    std::vector<long> progress;
    for (ReplyCatcher::Caught& reply : m_caller.m_caught)
        if (reply.event.GetString("cmd") == "progressack")
        {
            EXPECT_EQ(reply.event.GetLong("bytestotal"), static_cast<long>(document.size()));
            progress.push_back(reply.event.GetLong("bytesread"));
        }
    long total = static_cast<long>(document.size());
    // Full reads give 2048, 4096 and 5026, then an empty read reports 5026 again: four replies.
    // Shorter reads only add more. Fatal on failure, because the check on the second-last element
    // needs at least two.
    ASSERT_GE(progress.size(), 4u);
    EXPECT_EQ(progress.back(), total);
    EXPECT_EQ(progress[progress.size() - 2], total); // the read that found the end
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(m_caller.m_caught.back().event.GetLong("rc"), 0);
}
} // namespace
