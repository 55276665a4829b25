#pragma once

#include <wx/event.h>

class wxEVENT;

// The table of live receivers. Replies cross from the workers to the main thread as queued calls;
// by the time one runs, the window that asked may be gone. Windows join the table when they are
// constructed and leave it when they are destroyed, and a reply is handed only to a receiver that
// is still in the table, on the main thread.

// Adds `handler` and returns its token, a number never given to another membership. Joining again
// keeps the first token.
long JoinReceivers(wxEvtHandler* handler);

// Removes `handler`; replies still on their way to it are dropped.
void LeaveReceivers(wxEvtHandler* handler);

// The token of `handler`'s membership, 0 when it is not a live receiver.
long ReceiverToken(wxEvtHandler* handler);

// True when `handler` is live and, for a non-zero `token`, is still the membership that token named.
bool IsLiveReceiver(wxEvtHandler* handler, long token);

// Queues `reply` (copied) for `handler` through the application object. On the main thread the
// copy is processed by the handler if it is still live (checked against the reply's "_callertoken"
// when it has one); otherwise it is dropped, and a parsed reply it carries in "_xmldata", which
// the receiver would have owned, is freed. Callable from any thread.
void DeliverToReceiver(wxEvtHandler* handler, const wxEVENT& reply);

// Membership for the lifetime of the owner: a window holds one as a member, built with `this`.
class LiveReceiver
{
  public:
    explicit LiveReceiver(wxEvtHandler* handler);
    ~LiveReceiver();
    LiveReceiver(const LiveReceiver&) = delete;
    LiveReceiver& operator=(const LiveReceiver&) = delete;

  private:
    wxEvtHandler* m_handler;
};
