#pragma once

#include "messaging/Event.h"
#include "session/Login.h"
#include "vault/LocalDataHost.h"

class wxEvtHandler;

// What the open window and brimel-cli's open share around the log-in and the local data reader: the
// requests go out with the host as the receiver of their replies (receiver id 19), and each reply
// goes to the log-in or to the second-factor verify it answers.
class OpenHost : public LoginHost, public LocalDataHost
{
  public:
    void SendVerifyRequest(const VerifyRequest& request) final;
    void PostRequest(wxEVENT& request, const wxString& command) final;

  protected:
    // The handler the replies are addressed to: the host itself.
    virtual wxEvtHandler* ReplyReceiver() = 0;
    // Queues `request` under `command` (with the reply already addressed).
    virtual void Send(wxEVENT& request, const wxString& command) = 0;
    // Any reply addressed to the host: the log-in's, or a second-factor verify's.
    void HandleReply(wxEVENT& reply);
};
