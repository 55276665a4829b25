/*
 * Checks both directions of the traffic between an open host and its server, with a host that
 * stores requests instead of sending them. A request is stamped with the receiver's address, an
 * event id and the name of its reply; a reply is later sorted by that name. Replies are made by
 * hand and passed straight to HandleReply, so no event loop or connection takes part.
 */
#include "session/OpenHost.h"

#include <gtest/gtest.h>

#include <vector>

#include <wx/event.h>

namespace
{
// An open host that records what it queues and what it is told, and asks for nothing.
class RecordingHost : public wxEvtHandler, public OpenHost
{
  public:
    using OpenHost::HandleReply;

    void OpenAgain() override {}
    void HandOverData(SecureString) override {}
    void OpenProgressWindow() override {}
    // A count, not a flag, so that a test would notice the window being closed twice for one
    // reply.
    void CloseProgressWindow() override { ++progressClosed; }
    // Both code questions return false and leave the text untouched, so no test waits for input.
    bool AskYubikeyCode(wxString&) override { return false; }
    bool AskMireloCode(bool, wxString&) override { return false; }
    // Only the caption is kept; it is enough to tell which failure was reported.
    void ShowMessage(const wxString&, const wxString& caption, long) override { captions.push_back(caption); }
    void MarkEmailError(const wxString&) override {}
    void MarkPasswordError(const wxString&) override {}
    FactorAnswer AskSecondFactor(SecondFactor, const wxString&, const wxString&, wxString&) override
    {
        return FactorAnswer::Cancelled;
    }
    void RememberLogin() override {}

    // Each request is stored as a copy, so a test can inspect it after the caller's own event has
    // gone, as with the one built inside SendVerifyRequest.
    std::vector<std::pair<wxString, wxEVENT>> sent;
    std::vector<wxString> captions;
    int progressClosed = 0;

  private:
    // Replies are addressed to the wxEvtHandler base, and ExpectAddressedTo must compare with that
    // same base pointer.
    wxEvtHandler* ReplyReceiver() override { return this; }
    void Send(wxEVENT& request, const wxString& command) override { sent.emplace_back(command, request); }
};

void ExpectAddressedTo(wxEVENT& request, const RecordingHost& host, const wxString& replyCommand)
{
    // The cast to wxEvtHandler comes before the cast to a number: with two base classes, the
    // address of a base need not equal that of the whole object.
    EXPECT_EQ(request.GetLong("_caller"), reinterpret_cast<long>(static_cast<const wxEvtHandler*>(&host)));
    EXPECT_EQ(request.GetLong("_eventid"), ReceiverOpen);
    EXPECT_EQ(request.GetString("_callbackdone"), replyCommand);
}
} // namespace

TEST(OpenHost, RequestsGoOutWithTheHostAsTheReceiverOfTheirReplies)
{
    RecordingHost host;
    wxEVENT login;
    login.SetString("username", "someone@example.com");
    host.PostRequest(login, "brimelgetdata");
    // The verify request names its command, its reply and its fields explicitly. PostRequest above
    // gets only the command, and the expected reply name is that command with "ack" added.
    host.SendVerifyRequest(
        {"brimelverifymirelootp", "brimelverifymirelootpack", {{"otp", "123456"}, {"x", "y"}}});

    // Stops the test here if a request is missing, since the lines below index both.
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[0].first, "brimelgetdata");
    EXPECT_EQ(host.sent[0].second.GetString("username"), "someone@example.com");
    ExpectAddressedTo(host.sent[0].second, host, "brimelgetdataack");
    EXPECT_EQ(host.sent[1].first, "brimelverifymirelootp");
    EXPECT_EQ(host.sent[1].second.GetString("otp"), "123456");
    EXPECT_EQ(host.sent[1].second.GetString("x"), "y");
    ExpectAddressedTo(host.sent[1].second, host, "brimelverifymirelootpack");
}

TEST(OpenHost, EachReplyGoesToTheLogInOrToTheVerifyItAnswers)
{
    struct Case
    {
        const char* command;
        int messages;
    };
    const Case cases[] = {
        {"brimelgetdataack", 1},
        {"brimelverifymirelootpack", 1},
        {"brimelverifyyubikeyotpack", 1},
        {"brimelverifygoogleauthotpack", 1},
        {"somethingelse", 0},
    };
    for (const Case& c : cases)
    {
        // A new host for each command, so that captions and the close count start from zero.
        RecordingHost host;
        wxEVENT reply(ReceiverOpen);
        reply.SetString("cmd", c.command);
        reply.SetLong("rc", 7); // never arrived: both steps say so
        // HandleReply is reachable here because RecordingHost repeats it in its public section.
        host.HandleReply(reply);
        ASSERT_EQ(host.captions.size(), static_cast<std::size_t>(c.messages)) << c.command;
        // A known reply closes the progress window exactly once and shows one message; an unknown
        // command does neither.
        EXPECT_EQ(host.progressClosed, c.messages) << c.command;
        if (c.messages > 0)
        {
            EXPECT_EQ(host.captions[0], "Internet Connectivity Failure") << c.command;
        }
    }
}
