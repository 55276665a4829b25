#pragma once

#include <map>
#include <vector>

#include <wx/string.h>

class wxEVENT;

// A parsed service reply: the root element's name (under "_name") and attributes, and one map per
// child element in document order, each with its own "_name".
class XmlReply
{
  public:
    using Attributes = std::map<wxString, wxString>;

    // The root's "rc" attribute; when the root has none it is reported, inserted empty and read as
    // empty.
    wxString GetXMLRC();

    Attributes m_root;
    std::vector<Attributes> m_rows;
};

// Owns the parsed reply of one success reply for the length of a handler and deletes it at the end.
class XmlHolder
{
  public:
    explicit XmlHolder(XmlReply* reply = nullptr);
    // Takes the reply out of the event's "_xmldata" (the event keeps 0 there).
    explicit XmlHolder(wxEVENT& event);
    ~XmlHolder();
    XmlHolder(const XmlHolder&) = delete;
    XmlHolder& operator=(const XmlHolder&) = delete;

    // The held reply; null, with the report "m_xmldata is NULL", when there is none.
    XmlReply* Get();
    // The held reply's result code; empty (after the report) when there is none.
    wxString GetXMLRC();

    XmlReply* m_xmldata;
};
