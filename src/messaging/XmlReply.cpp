/*
 * Reads the result code of a parsed reply and gives that reply one owner, which can take it out of
 * an event and deletes it when destroyed.
 */
#include "messaging/XmlReply.h"

#include "ground/Diagnostics.h"
#include "messaging/Event.h"

wxString XmlReply::GetXMLRC()
{
    auto found = m_root.find("rc");
    if (found != m_root.end())
        return found->second;
    Error(false, "GetXMLRC failed");
    // With the empty entry in place, a second call finds it and reports nothing.
    m_root["rc"] = wxString();
    return wxString();
}

XmlHolder::XmlHolder(XmlReply* reply) : m_xmldata(reply) {}

XmlHolder::XmlHolder(wxEVENT& event) : m_xmldata(event.GetXmlData())
{
    // Otherwise a second holder made from the same event would delete the reply again.
    event.SetXmlData(nullptr);
}

XmlHolder::~XmlHolder()
{
    delete m_xmldata;
}

XmlReply* XmlHolder::Get()
{
    if (!m_xmldata)
        Error(false, "m_xmldata is NULL");
    return m_xmldata;
}

wxString XmlHolder::GetXMLRC()
{
    XmlReply* reply = Get();
    return reply ? reply->GetXMLRC() : wxString();
}
