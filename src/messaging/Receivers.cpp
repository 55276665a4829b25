/*
 * Carries replies from worker threads to handlers on the main thread and checks at the moment of
 * delivery that the handler is still there. A mutex-guarded table maps each live handler to a
 * token. DeliverToReceiver wraps a copy of the reply in a PendingReply and queues it; Deliver
 * looks the handler up before touching it.
 */
#include "messaging/Receivers.h"

#include "messaging/Event.h"
#include "messaging/XmlReply.h"

#include <wx/app.h>

#include <map>
#include <memory>
#include <mutex>

namespace
{
struct ReceiverTable
{
    std::mutex lock;
    std::map<wxEvtHandler*, long> tokens;
    long lastToken = 0;
};

ReceiverTable& Table()
{
    static ReceiverTable table;
    return table;
}

// Frees the parsed reply a dropped event carries: its receiver would have owned it.
void FreeCarriedReply(const wxEVENT& reply)
{
    auto found = reply.Longs().find("_xmldata");
    if (found != reply.Longs().end())
        delete reinterpret_cast<XmlReply*>(found->second);
}

// One reply on its way to the main thread. Whatever happens to the queued call (run, or discarded
// with the application's pending events), a reply that was not delivered frees what it carries.
class PendingReply
{
  public:
    PendingReply(wxEvtHandler* handler, const wxEVENT& reply) : m_handler(handler), m_reply(reply) {}

    ~PendingReply()
    {
        if (!m_delivered)
            FreeCarriedReply(m_reply);
    }

    void Deliver()
    {
        auto token = m_reply.Longs().find("_callertoken");
        if (!IsLiveReceiver(m_handler, token != m_reply.Longs().end() ? token->second : 0))
            return;
        // Set before the handler runs, because the handler owns the parsed reply from there on;
        // otherwise the destructor would free it a second time.
        m_delivered = true;
        // The table lock is already released here, so a handler that destroys a window can reach
        // LeaveReceivers without deadlock.
        m_handler->ProcessEvent(m_reply);
    }

  private:
    wxEvtHandler* m_handler;
    wxEVENT m_reply;
    bool m_delivered = false;
};
} // namespace

long JoinReceivers(wxEvtHandler* handler)
{
    ReceiverTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.tokens.find(handler);
    if (found != table.tokens.end())
        return found->second;
    // Numbers only count up: if the window with token 5 goes and a new one gets its address, the
    // new token is 6 or higher and a reply meant for 5 is dropped.
    long token = ++table.lastToken;
    table.tokens[handler] = token;
    return token;
}

void LeaveReceivers(wxEvtHandler* handler)
{
    ReceiverTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.tokens.erase(handler);
}

long ReceiverToken(wxEvtHandler* handler)
{
    ReceiverTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.tokens.find(handler);
    return found != table.tokens.end() ? found->second : 0;
}

bool IsLiveReceiver(wxEvtHandler* handler, long token)
{
    ReceiverTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.tokens.find(handler);
    return found != table.tokens.end() && (token == 0 || found->second == token);
}

void DeliverToReceiver(wxEvtHandler* handler, const wxEVENT& reply)
{
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!handler || !app)
    {
        FreeCarriedReply(reply);
        return;
    }
    // The queued functor may be copied; the shared pointer keeps a single PendingReply behind the
    // copies, so the parsed reply has one owner.
    auto pending = std::make_shared<PendingReply>(handler, reply);
    app->CallAfter([pending] { pending->Deliver(); });
}

LiveReceiver::LiveReceiver(wxEvtHandler* handler) : m_handler(handler)
{
    JoinReceivers(handler);
}

LiveReceiver::~LiveReceiver()
{
    LeaveReceivers(m_handler);
}
