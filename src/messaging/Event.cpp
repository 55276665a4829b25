/*
 * Implements the event that carries requests and replies as two keyed maps. A requester names
 * itself through SetCallback, which stores its address, event id, reply command and token as
 * ordinary parameters; a reply gets its command in SendToCaller and goes on to the live-receiver
 * check. Copying an event copies an address as a plain number, so several events can name one
 * object.
 */
#include "messaging/Event.h"

#include "ground/Diagnostics.h"
#include "messaging/Receivers.h"

wxDEFINE_EVENT(wxEVT_BRIMEL, wxEVENT);

wxEVENT::wxEVENT(long id) : wxEvent(static_cast<int>(id), wxEVT_BRIMEL) {}

wxEVENT::wxEVENT(const wxEVENT& other) : wxEvent(other), m_strings(other.m_strings), m_longs(other.m_longs) {}

wxEVENT& wxEVENT::operator=(const wxEVENT& other)
{
    if (this != &other)
    {
        wxEvent::operator=(other);
        m_strings = other.m_strings;
        m_longs = other.m_longs;
    }
    return *this;
}

wxEvent* wxEVENT::Clone() const
{
    return new wxEVENT(*this);
}

wxString wxEVENT::GetString(const wxString& key)
{
    auto found = m_strings.find(key);
    if (found != m_strings.end())
        return found->second;
    Error(false, wxString::Format("Missing string parameter key=%s", key));
    // The key exists from now on, so a second read is not reported and Has() returns true.
    m_strings[key] = wxString();
    return wxString();
}

long wxEVENT::GetLong(const wxString& key)
{
    auto found = m_longs.find(key);
    if (found != m_longs.end())
        return found->second;
    Error(false, wxString::Format("Missing long parameter key=%s", key));
    m_longs[key] = 0;
    return 0;
}

void wxEVENT::SetString(const wxString& key, const wxString& value)
{
    m_strings[key] = value;
}

void wxEVENT::SetLong(const wxString& key, long value)
{
    m_longs[key] = value;
}

bool wxEVENT::Has(const wxString& key) const
{
    return m_strings.count(key) != 0 || m_longs.count(key) != 0;
}

void wxEVENT::SetCallback(wxEvtHandler* caller, long eventId, const wxString& callback)
{
    SetLong("_caller", reinterpret_cast<long>(caller));
    SetLong("_eventid", eventId);
    SetString("_callbackdone", callback);
    // The caller's membership in the live-receiver table, so that a reply never reaches a later
    // receiver that happens to get the same address.
    SetLong("_callertoken", ReceiverToken(caller));
}

XmlReply* wxEVENT::GetXmlData()
{
    return reinterpret_cast<XmlReply*>(GetLong("_xmldata"));
}

void wxEVENT::SetXmlData(XmlReply* reply)
{
    // Stores the address alone; destroying the event does not free the reply. Its receiver does,
    // or the code that drops an undelivered event.
    SetLong("_xmldata", reinterpret_cast<long>(reply));
}

void wxEVENT::SendToCaller(wxEvtHandler* handler, const wxString& command)
{
    SetString("cmd", command);
    DeliverToReceiver(handler, *this);
}
