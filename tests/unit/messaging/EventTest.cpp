/*
 * Follows a reply from request to handler. A request carries its caller's address, an event id and
 * a callback command; NewReply and SendReply use these to queue an event, which is handled once
 * the main thread processes its pending events. A reply whose receiver has left or was replaced is
 * dropped. The event also carries a parsed XmlReply, which an XmlHolder takes over and frees.
 */
#include "messaging/Event.h"

#include "ReplyCatcher.h"
#include "ground/Diagnostics.h"
#include "messaging/XmlReply.h"

#include <gtest/gtest.h>

// Declared in ReplyCatcher.h and used by other test files, so it stays outside the unnamed
// namespace. The separators on both sides make the whole message match, not just a part of it.
bool ErrorReported(const wxString& text)
{
    for (const wxString& entry : Diagnostics::BufferedEntries())
        if (entry.Contains("_KVMSG_error_KVMSG_" + text + "_KVMSG_"))
            return true;
    return false;
}

namespace
{
// Counts entries of every kind; a test compares the count before and after a call to show that
// nothing was reported.
std::size_t ReportCount()
{
    return Diagnostics::BufferedEntries().size();
}

class EventTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        Diagnostics::ResetForTests();
        // Delivers what an earlier test left in the queue, so it cannot arrive in the middle of
        // this one.
        ProcessMainThreadEvents();
    }
};

TEST_F(EventTest, HasFindsAKeyInEitherMap)
{
    // Strings and longs live in separate maps, so Has alone does not tell which getter will find
    // the key.
    wxEVENT event;
    event.SetString("text", "x");
    event.SetLong("number", 5);
    EXPECT_TRUE(event.Has("text"));
    EXPECT_TRUE(event.Has("number"));
    EXPECT_FALSE(event.Has("other"));
}

TEST_F(EventTest, MissingKeysAreReportedOnceAndReadAsEmpty)
{
    wxEVENT event;
    EXPECT_EQ(event.GetString("absent"), "");
    EXPECT_TRUE(ErrorReported("Missing string parameter key=absent"));
    EXPECT_EQ(event.GetLong("gone"), 0);
    EXPECT_TRUE(ErrorReported("Missing long parameter key=gone"));

    // The count is taken after the first reads have reported, so the repeated reads must add
    // nothing.
    std::size_t reports = ReportCount();
    EXPECT_EQ(event.GetString("absent"), "");
    EXPECT_EQ(event.GetLong("gone"), 0);
    EXPECT_EQ(ReportCount(), reports);
}

TEST_F(EventTest, CloneCopiesBothMapsAndStaysIndependent)
{
    wxEVENT original(ReceiverFrame);
    original.SetString("cmd", "one");
    original.SetLong("n", 1);
    // Clone hands over a new object that the caller must delete.
    std::unique_ptr<wxEvent> clone(original.Clone());
    auto& copy = static_cast<wxEVENT&>(*clone);
    EXPECT_EQ(copy.GetId(), ReceiverFrame);
    EXPECT_EQ(copy.GetEventType(), wxEVT_BRIMEL);
    EXPECT_EQ(copy.GetString("cmd"), "one");

    // Overwrites two values and adds a key; with shared maps either change would show in the
    // original.
    copy.SetString("cmd", "two");
    copy.SetLong("n", 2);
    copy.SetString("added", "x");
    EXPECT_EQ(original.GetString("cmd"), "one");
    EXPECT_EQ(original.GetLong("n"), 1);
    EXPECT_FALSE(original.Has("added"));
}

TEST_F(EventTest, SetCallbackNamesTheCallerItsIdAndTheReplyCommand)
{
    ReplyCatcher caller;
    wxEVENT request = caller.NewRequest("brimelgetdataack");
    // The caller's address travels as a long, so a long must be wide enough to hold a pointer.
    EXPECT_EQ(request.GetLong("_caller"), reinterpret_cast<long>(&caller));
    EXPECT_EQ(request.GetLong("_eventid"), ReceiverOpen);
    EXPECT_EQ(request.GetString("_callbackdone"), "brimelgetdataack");
}

TEST_F(EventTest, GetXmlrcReadsTheRootsResultCode)
{
    XmlReply reply;
    reply.m_root["rc"] = "OK";
    EXPECT_EQ(reply.GetXMLRC(), "OK");

    XmlReply bare;
    EXPECT_EQ(bare.GetXMLRC(), "");
    EXPECT_TRUE(ErrorReported("GetXMLRC failed"));
    // Reading a missing result code leaves an empty "rc" entry behind in the root.
    EXPECT_EQ(bare.m_root.count("rc"), 1u);
}

TEST_F(EventTest, HolderTakesTheReplyOutOfTheEventAndFreesIt)
{
    wxEVENT event;
    event.SetXmlData(new XmlReply);
    {
        XmlHolder holder(event);
        ASSERT_NE(holder.Get(), nullptr);
        // The event gives the pointer up, so only the holder frees it.
        EXPECT_EQ(event.GetXmlData(), nullptr);
    } // the leak checker of the sanitizer build sees that the reply was freed

    XmlHolder empty;
    EXPECT_EQ(empty.Get(), nullptr);
    // A holder without a reply can still be asked: it reports and returns an empty code.
    EXPECT_EQ(empty.GetXMLRC(), "");
    EXPECT_TRUE(ErrorReported("m_xmldata is NULL"));
}

// One object with a handler for each of two ids, as the main window and the application have.
class TwoIds : public wxEvtHandler
{
  public:
    TwoIds() : m_live(this)
    {
        Bind(
            wxEVT_BRIMEL, [this](wxEVENT&) { ++m_frame; }, ReceiverFrame);
        Bind(
            wxEVT_BRIMEL, [this](wxEVENT&) { ++m_open; }, ReceiverOpen);
    }
    int m_frame = 0;
    int m_open = 0;

  private:
    // Declared last, so it is destroyed first and the object leaves the receivers' table before
    // its counters and the event handler base go.
    LiveReceiver m_live;
};

TEST_F(EventTest, AReplyReachesOnlyTheHandlerForItsIdOnItsCaller)
{
    TwoIds caller;
    // Listens for the same id, so a reply delivered by id alone would reach it too.
    ReplyCatcher bystander(ReceiverOpen);
    wxEVENT reply(ReceiverOpen);
    reply.SendToCaller(&caller, "testack");
    EXPECT_EQ(caller.m_open, 0); // queued, not called in place
    ProcessMainThreadEvents();
    EXPECT_EQ(caller.m_open, 1);
    EXPECT_EQ(caller.m_frame, 0);
    EXPECT_TRUE(bystander.m_caught.empty());
}

TEST_F(EventTest, RepliesFromAWorkerThreadAreHandledOnTheMainThread)
{
    ReplyCatcher caller;
    wxEVENT request = caller.NewRequest();
    std::thread worker(
        [&request]
        {
            wxEVENT reply = NewReply(request);
            // The catcher takes the parsed reply into its record only when rc is 0.
            reply.SetLong("rc", 0);
            reply.SetXmlData(new XmlReply);
            SendReply(request, reply, "_callbackdone");
        });
    // The worker uses the request by reference, so it must end before the request does.
    worker.join();
    // The handler has not run yet; waiting is what processes the main thread's queue.
    ASSERT_TRUE(caller.WaitFor(1));
    EXPECT_TRUE(caller.m_caught[0].onMainThread);
    EXPECT_EQ(caller.m_caught[0].event.GetString("cmd"), "testack");
    EXPECT_EQ(caller.m_caught[0].event.GetId(), ReceiverOpen);
    EXPECT_NE(caller.m_caught[0].xml, nullptr);
}

// Parsed replies of dropped replies are freed: the sanitizer build's leak checker sees to that.
TEST_F(EventTest, AReplyToADestroyedReceiverIsDropped)
{
    // Declared outside the block so that it outlives the catcher and still holds its address.
    wxEVENT request;
    {
        ReplyCatcher gone;
        request = gone.NewRequest();
    }
    wxEVENT reply = NewReply(request);
    reply.SetLong("rc", 0);
    reply.SetXmlData(new XmlReply);
    SendReply(request, reply, "_callbackdone");
    ProcessMainThreadEvents(); // would run a handler in freed memory without the table

    ReplyCatcher left;
    // In this second case the object still exists and only its membership has ended. The request
    // has to be made before it leaves.
    wxEVENT leftRequest = left.NewRequest();
    LeaveReceivers(&left); // as its destructor does
    wxEVENT leftReply = NewReply(leftRequest);
    leftReply.SetLong("rc", 0);
    SendReply(leftRequest, leftReply, "_callbackdone");
    ProcessMainThreadEvents();
    EXPECT_TRUE(left.m_caught.empty());
}

TEST_F(EventTest, AReplyForAnEarlierMembershipDoesNotReachALaterReceiverAtTheSameAddress)
{
    ReplyCatcher caller;
    wxEVENT request = caller.NewRequest();
    // What a new window at a freed window's address looks like to the table.
    LeaveReceivers(&caller);
    JoinReceivers(&caller);

    // The address matches a live receiver again, but the request dates from the first membership,
    // so address and id are not enough to deliver the reply.
    wxEVENT reply = NewReply(request);
    reply.SetLong("rc", 0);
    reply.SetXmlData(new XmlReply);
    SendReply(request, reply, "_callbackdone");
    ProcessMainThreadEvents();
    EXPECT_TRUE(caller.m_caught.empty());
}

TEST_F(EventTest, ANullHandlerDropsTheReply)
{
    wxEVENT reply;
    reply.SetXmlData(new XmlReply);
    reply.SendToCaller(nullptr, "testack");
    // The command is written into the event even though there is nobody to send it to.
    EXPECT_EQ(reply.GetString("cmd"), "testack");
}

TEST_F(EventTest, ARequestWithoutCallbackKeysGetsNoReply)
{
    ReplyCatcher caller;
    wxEVENT request;
    request.SetLong("_caller", reinterpret_cast<long>(&caller));
    request.SetLong("_eventid", ReceiverOpen); // but no "_callbackdone"
    wxEVENT reply = NewReply(request);
    reply.SetXmlData(new XmlReply);
    // The command is looked up in the request under the key given last. Without it nothing is
    // queued, although the caller is live and the id has a handler.
    SendReply(request, reply, "_callbackdone");
    ProcessMainThreadEvents();
    EXPECT_TRUE(caller.m_caught.empty());
}
} // namespace
