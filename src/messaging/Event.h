#pragma once

#include <map>

#include <wx/event.h>
#include <wx/string.h>

class XmlReply;
class wxEVENT;

// The program's one event type: every request, reply and notification carries it, and receivers
// tell their events apart by the event id alone.
wxDECLARE_EVENT(wxEVT_BRIMEL, wxEVENT);

// Event ids of the receivers: a reply's id names the receiver that is to handle it.
enum ReceiverId : long
{
    ReceiverApp = 1,
    ReceiverProgress = 2,
    ReceiverFrame = 16,
    ReceiverExport = 18,
    ReceiverOpen = 19,
    ReceiverEdit = 20,
};

// A parameter set: an event of the program's type carrying a string map and a long map. Object
// addresses (the caller, a parsed reply, a byte buffer, a network handle) travel as longs.
// It derives from wxEvent, the wxBase event class, so that the headless core can build, queue and
// deliver it; receivers bind it like any other event.
class wxEVENT : public wxEvent
{
  public:
    static_assert(sizeof(long) >= sizeof(void*), "long parameters carry object addresses");

    explicit wxEVENT(long id = 0);
    wxEVENT(const wxEVENT& other);
    wxEVENT& operator=(const wxEVENT& other);
    wxEvent* Clone() const override;

    // The value of `key`; an absent key is reported, inserted empty and read as empty.
    wxString GetString(const wxString& key);
    // The value of `key`; an absent key is reported, inserted as 0 and read as 0.
    long GetLong(const wxString& key);
    void SetString(const wxString& key, const wxString& value);
    void SetLong(const wxString& key, long value);
    // True when `key` stands in the string map or in the long map.
    bool Has(const wxString& key) const;

    // Names the receiver of the reply: its handler, its receiver id and the reply command.
    void SetCallback(wxEvtHandler* caller, long eventId, const wxString& callback);

    XmlReply* GetXmlData();
    void SetXmlData(XmlReply* reply);

    // Sets "cmd" and queues a copy for `handler` on the main thread. The copy reaches the handler
    // only if it is still a live receiver then; otherwise it is dropped (and a parsed reply in it
    // freed). A null handler drops the reply at once.
    void SendToCaller(wxEvtHandler* handler, const wxString& command);

    const std::map<wxString, wxString>& Strings() const { return m_strings; }
    const std::map<wxString, long>& Longs() const { return m_longs; }

  private:
    std::map<wxString, wxString> m_strings;
    std::map<wxString, long> m_longs;
};
