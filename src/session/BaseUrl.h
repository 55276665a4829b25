#pragma once

#include <vector>

#include <wx/string.h>

// The service's address. The base URL ends in "/"; requests go to it followed by "korvatin/api.php".

// The service's domain name: the configuration value "ServiceDomain" (see ConfigValue) when it is a
// plain host name, otherwise "korvatin.com".
wxString ServiceDomain();

// "https://", the domain and "/".
wxString DefaultBaseUrl(const wxString& domain);

// A configured base URL is accepted when it is an https URL whose host is the domain or one of its
// subdomains (a value without a scheme counts as https), or when it begins with the plain-http
// loopback URL "http://localhost/" or "http://localhost:PORT/".
bool IsAcceptedBaseUrl(const wxString& value, const wxString& domain);

// The base URL from the configured values, in the order their sources are tried: the first accepted
// one (the first one at all while a debugger is attached), "https:" or "https://" put in front when it
// does not begin with "http", and the default base URL when the result is not acceptable. Values
// longer than 129 characters are not read.
wxString ChooseBaseUrl(const std::vector<wxString>& configured, const wxString& domain,
                       bool debuggerAttached);
