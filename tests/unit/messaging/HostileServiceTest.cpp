// The request workers against a misbehaving service on 127.0.0.1: a dripping body, a reply past the
// size limit, a redirect to another site, a handler that throws.
#include "messaging/ThreadSend.h"

#include "PoolFixture.h"
#include "ReplyCatcher.h"
#include "ground/Diagnostics.h"
#include "ground/PropertyStore.h"
#include "net/Http.h"
#include "support/HostilePeer.h"
#include "support/RecordingPrompts.h"

#include <gtest/gtest.h>

#include <new>

namespace
{
// Passes the reply parser, so a request that reaches a peer giving this answer ends with rc 0.
const char* const ValidReply = "<korvatin rc=\"OK\"><row a=\"1\"/></korvatin>";

class HostileServiceTest : public PoolFixture
{
  protected:
    // The peer is a local of the test and goes before TearDown stops the pool, so each test waits
    // for its final reply while the peer still runs.
    void Start(const HostilePeer& peer) { StartPool(peer.BaseUrl(), ThreadSend::Timing{}); }
};

TEST_F(HostileServiceTest, ADrippingBodyEndsWithinTheReceiveTimeout)
{
    // Headers at once, then a byte every half second: some 40 seconds for the whole document.
    std::string document = "<korvatin rc=\"OK\" pad=\"" + std::string(50, 'p') + "\"/>";
    // The document has 76 bytes, 23 before the padding, 50 of padding and 3 after, so it takes 38
    // seconds. A limit of 2 seconds on each single read would never expire with a byte every half
    // second; the limit has to cover the body as a whole.
    HostilePeer peer(HostilePeer::Drip(document, std::chrono::milliseconds(500)));
    Start(peer);
    wxEVENT request = m_caller.NewRequest();
    // One attempt only, so that repeated tries do not lengthen the test.
    request.SetLong("_retries", 0);
    request.SetLong("_sendtimeout", 2);
    request.SetLong("_rcvtimeout", 2);
    ReplyCatcher::Caught reply = Send(request);
    EXPECT_EQ(reply.event.GetLong("rc"), 2);
    EXPECT_TRUE(reply.event.GetString("errordesc").StartsWith("InternetReadFile"))
        << reply.event.GetString("errordesc");
}

TEST_F(HostileServiceTest, AReplyOverTheSizeLimitFailsWithItsOwnMessageAndIsNotFetchedAgain)
{
    HostilePeer peer(HostilePeer::Huge(Http::MaxReplyBytes + 1000));
    Start(peer);
    ReplyCatcher::Caught reply = Send(m_caller.NewRequest());
    EXPECT_EQ(reply.event.GetLong("rc"), 2);
    EXPECT_EQ(reply.event.GetString("errordesc"), "The reply is larger than the limit of 64 MB");
    // The request sets no retry count, so this shows that the failure itself rules out another
    // attempt.
    EXPECT_EQ(peer.RequestCount(), 1u);
}

TEST_F(HostileServiceTest, ARedirectToAnotherSiteIsNotFollowed)
{
    // Created first because the redirect needs its address. It would answer with a valid reply, so
    // following the redirect would show as rc 0.
    HostilePeer other(HostilePeer::Answer(ValidReply));
    HostilePeer peer(HostilePeer::RedirectTo(other.BaseUrl() + "korvatin/api.php"));
    Start(peer);
    wxEVENT request = m_caller.NewRequest();
    request.SetString("passwordhash", "0123abcd");
    ReplyCatcher::Caught reply = Send(request);
    EXPECT_EQ(reply.event.GetLong("rc"), 2);
    EXPECT_TRUE(reply.event.GetString("errordesc").StartsWith("Redirect to another site refused"))
        << reply.event.GetString("errordesc");
    // The password hash in the request must not reach the other site, so even a single contact
    // there is a failure.
    EXPECT_EQ(other.RequestCount(), 0u);
    EXPECT_EQ(peer.RequestCount(), 1u);
}

TEST_F(HostileServiceTest, TheRequestTableHoldsOnlyAttemptsInFlight)
{
    HostilePeer peer(HostilePeer::Answer(ValidReply));
    Start(peer);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Send(m_caller.NewRequest()).event.GetLong("rc"), 0);
    // Send returns as soon as the final reply is handled, so an attempt has to leave the table
    // before its reply goes out, or this count could still find it.
    EXPECT_EQ(m_pool->State().Size(), 0u);
}

// A pool whose handler throws for "throw" and answers the others.
class ThrowingPool : public Threads
{
  public:
    ThrowingPool() : Threads("throwing") {}
    // The workers call ProcessMsg, a virtual method, so they are stopped here, while this class's
    // version still exists, and not in the base destructor.
    ~ThrowingPool() override { StopWorkers(); }

    // No reply is sent for "exit", nor from here for "throw"; the failure reply for the latter
    // must come from the code that calls this method.
    bool ProcessMsg(wxEVENT& message) override
    {
        wxString command = message.GetString("cmd");
        if (command == "exit")
            return false;
        if (command == "throw")
            throw std::bad_alloc();
        wxEVENT reply = NewReply(message);
        reply.SetLong("rc", 0);
        SendReply(message, reply, "_callbackdone");
        return true;
    }
};

TEST(WorkerFailure, AHandlerThatThrowsGivesAFailureReplyAndTheWorkersGoOn)
{
    Diagnostics::ResetForTests();
    // Declared before the pool so that it is destroyed after it, and the workers never outlive
    // their caller.
    ReplyCatcher caller;
    ThrowingPool pool;
    // As many failing requests as there are workers: if each exception cost the pool a thread,
    // none would be left for the plain request below.
    for (int i = 0; i < Threads::WorkerCount; ++i)
    {
        wxEVENT failing = caller.NewRequest();
        pool.Post(failing, "throw");
    }
    ASSERT_TRUE(caller.WaitFor(Threads::WorkerCount));
    for (ReplyCatcher::Caught& reply : caller.m_caught)
    {
        EXPECT_EQ(reply.event.GetLong("rc"), 2);
        // The pool's name ends this prefix; what follows it is left open.
        EXPECT_TRUE(reply.event.GetString("errordesc").StartsWith("The request failed in throwing"));
    }
    wxEVENT plain = caller.NewRequest();
    pool.Post(plain, "plain");
    ASSERT_TRUE(caller.WaitFor(Threads::WorkerCount + 1));
    EXPECT_EQ(caller.m_caught.back().event.GetLong("rc"), 0);
}
} // namespace
