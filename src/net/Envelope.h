#pragma once

#include <map>

#include <wx/string.h>

// The envelope every service request travels in.

// The endpoint: the property "URLPrefix2" followed by "korvatin/api.php".
wxString ServiceEndpoint();

// The form fields of a request with these parameters: every string and long parameter whose key
// does not begin with "_" (longs in decimal), then the fixed fields, which win over payload keys of
// the same name: the build date and time, the application name and version, and the session id as
// "wxsessid" when it is longer than 25 characters. Ascending key order.
std::map<wxString, wxString> EnvelopeFields(const std::map<wxString, wxString>& strings,
                                            const std::map<wxString, long>& longs);

// The program's build date ("Dec 10 2012": month, day padded with a blank, year) and time
// ("18:36:05").
wxString BuildDate();
wxString BuildTime();

// Session ids of this length or shorter are kept but not sent.
constexpr std::size_t MaxUnsentSessionLength = 25;
