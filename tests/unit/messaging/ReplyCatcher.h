#pragma once

#include "messaging/Event.h"
#include "messaging/Receivers.h"
#include "messaging/Replies.h"
#include "messaging/XmlReply.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

// Runs the replies queued for the main thread (wxBase's application object: no window library here).
inline void ProcessMainThreadEvents()
{
    wxAppConsole::GetInstance()->ProcessPendingEvents();
}

// A receiver as a window would be one: a live receiver with one handler for its id, which takes the
// parsed reply into a holder the way reply handlers do.
class ReplyCatcher : public wxEvtHandler
{
  public:
    struct Caught
    {
        wxEVENT event;
        std::shared_ptr<XmlReply> xml;
        bool onMainThread = false;
    };

    explicit ReplyCatcher(long id = ReceiverOpen) : m_live(this)
    {
        Bind(wxEVT_BRIMEL, &ReplyCatcher::OnReply, this, static_cast<int>(id));
    }

    // Runs the main thread's pending events until `count` replies have arrived (or a generous
    // safety limit passes).
    bool WaitFor(std::size_t count)
    {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_caught.size() < count && std::chrono::steady_clock::now() < limit)
        {
            ProcessMainThreadEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_caught.size() >= count;
    }

    // A request that names this catcher as its caller.
    wxEVENT NewRequest(const wxString& callback = "testack")
    {
        wxEVENT request(0);
        request.SetCallback(this, ReceiverOpen, callback);
        return request;
    }

    std::vector<Caught> m_caught;

  private:
    void OnReply(wxEVENT& event)
    {
        Caught caught{event, nullptr, wxIsMainThread()};
        if (LongOr(event, "rc", -1) == 0 && event.Longs().count("_xmldata"))
        {
            XmlHolder holder(event);
            caught.xml.reset(holder.m_xmldata);
            holder.m_xmldata = nullptr;
        }
        m_caught.push_back(caught);
    }

    LiveReceiver m_live;
};

// True when an error with exactly `text` was reported.
bool ErrorReported(const wxString& text);
