/*
 * Turns a received body into the final answer: a worker takes ownership of the bytes, parses them,
 * stores a session id found in the rows and replies with the parsed document or an error.
 */
#include "messaging/ThreadReceive.h"

#include "ground/AppProperties.h"
#include "messaging/Replies.h"
#include "messaging/ReplyParse.h"
#include "platform/SecureBytes.h"

ThreadReceive::ThreadReceive() : Threads("threadreceive") {}

ThreadReceive::~ThreadReceive()
{
    // Called here because a virtual call no longer reaches this class's ProcessMsg once this
    // destructor has ended.
    StopWorkers();
}

bool ThreadReceive::ProcessMsg(wxEVENT& message)
{
    if (message.GetString("cmd") == "exit")
        return false;

    std::unique_ptr<SecureBytes> body(reinterpret_cast<SecureBytes*>(message.GetLong("__datavector")));
    if (!body)
        body = std::make_unique<SecureBytes>();
    // The parser needs a terminating zero; a missing body thus becomes an empty text.
    body->push_back(0);

    auto reply = std::make_unique<XmlReply>();
    wxString errorText;
    bool valid = ParseXmlReply(reinterpret_cast<const char*>(body->data()), *reply, errorText);
    for (const XmlReply::Attributes& row : reply->m_rows)
    {
        auto session = row.find("server_sessionid");
        if (session != row.end() && !session->second.empty())
            AppProperty::SessionId.Set(session->second);
    }

    wxEVENT answer = NewReply(message);
    if (valid)
    {
        answer.SetLong("rc", 0);
        // The event carries the document from here on, and whoever receives or drops it frees it.
        answer.SetXmlData(reply.release());
    }
    else
    {
        answer.SetLong("rc", 2);
        answer.SetLong("errorcode", 3);
        answer.SetLong("replyunreadable", 1); // it arrived: not a connection failure
        answer.SetString("errordesc", errorText);
    }
    // Without callback keys the reply, and the parsed document in it, is freed here.
    SendReply(message, answer, "_callbackdone");
    return true;
}
