/*
 * Builds and sends the workers' answers from the parameters a request carries: NewReply takes over
 * event id and token, SendReply finds the handler and the command.
 */
#include "messaging/Replies.h"

#include "messaging/Receivers.h"

bool CanReply(const wxEVENT& request, const wxString& callbackKey)
{
    return request.Longs().count("_caller") && request.Longs().count("_eventid") &&
           request.Strings().count(callbackKey);
}

long LongOr(const wxEVENT& request, const wxString& key, long fallback)
{
    // Searches the map directly, since GetLong would report an absent key and insert it.
    auto found = request.Longs().find(key);
    return found != request.Longs().end() ? found->second : fallback;
}

wxEVENT NewReply(const wxEVENT& request)
{
    wxEVENT reply(LongOr(request, "_eventid", 0));
    auto token = request.Longs().find("_callertoken");
    if (token != request.Longs().end())
        reply.SetLong("_callertoken", token->second);
    return reply;
}

void SendReply(const wxEVENT& request, wxEVENT& reply, const wxString& callbackKey)
{
    if (!CanReply(request, callbackKey))
    {
        // With a null handler DeliverToReceiver queues nothing and frees the parsed reply.
        DeliverToReceiver(nullptr, reply);
        return;
    }
    auto* caller = reinterpret_cast<wxEvtHandler*>(LongOr(request, "_caller", 0));
    reply.SendToCaller(caller, request.Strings().at(callbackKey));
}
