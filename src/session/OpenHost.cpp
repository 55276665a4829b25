/*
 * Sends the log-in and second-factor requests and routes their replies by the "cmd" string: log-in
 * replies go to HandleLoginReply, verify replies to HandleVerifyReply.
 */
#include "session/OpenHost.h"

#include "ground/PropertyStore.h"
#include "vault/TypedCopy.h"

void OpenHost::SendVerifyRequest(const VerifyRequest& request)
{
    wxEVENT event;
    for (const auto& [key, value] : request.parameters)
        event.SetString(key, value);
    event.SetCallback(ReplyReceiver(), ReceiverOpen, request.replyCommand);
    Send(event, request.command);
}

void OpenHost::PostRequest(wxEVENT& request, const wxString& command)
{
    request.SetCallback(ReplyReceiver(), ReceiverOpen, "brimelgetdataack");
    Send(request, command);
}

void OpenHost::HandleReply(wxEVENT& reply)
{
    if (reply.GetString("cmd") == "brimelgetdataack")
    {
        HandleLoginReply(*this, reply);
        return;
    }
    VerifyReply verify;
    // ReadVerifyReply returns false for any other command, so such an event is ignored here.
    if (ReadVerifyReply(reply, verify))
        HandleVerifyReply(*this, verify, Properties());
}
