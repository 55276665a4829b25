/*
 * Picks the base URL from configured candidates and checks its host against the service domain.
 * ChooseBaseUrl takes a candidate, adds a missing scheme and tests the result once more, falling
 * back to the default. The test has two separate branches: https to the domain or a subdomain,
 * compared in lower case, and plain http to localhost, compared as written.
 */
#include "session/BaseUrl.h"

#include "platform/ConfigValue.h"

namespace
{
const wxString DefaultDomain = "korvatin.com";
const wxString Loopback = "http://localhost";
constexpr size_t LongestValue = 129;

bool IsHostName(const wxString& name)
{
    if (name.empty() || name.StartsWith(".") || name.StartsWith("-") || name.EndsWith("."))
        return false;
    for (wxUniChar c : name)
    {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '-';
        if (!plain)
            return false;
    }
    return true;
}

bool BeginsWithLoopback(const wxString& value)
{
    wxString rest;
    if (!value.StartsWith(Loopback, &rest))
        return false;
    if (rest.StartsWith("/"))
        return true;
    if (!rest.StartsWith(":", &rest))
        return false;
    size_t digits = 0;
    while (digits < rest.length() && digits < 5 && rest[digits] >= '0' && rest[digits] <= '9')
        ++digits;
    // The slash must follow the digits directly: "8080/" stops at 4 and passes, while "123456/"
    // stops at 5 on the "6" and fails.
    return digits > 0 && digits < rest.length() && rest[digits] == '/';
}

// A value without a scheme gets https, as the chosen base URL does.
wxString WithScheme(const wxString& value)
{
    if (value.StartsWith("http"))
        return value;
    return (value.StartsWith("//") ? "https:" : "https://") + value;
}

// An https URL whose host is the domain or one of its subdomains, with a path.
bool IsServiceUrl(const wxString& url, const wxString& domain)
{
    wxString rest;
    if (!url.Lower().StartsWith("https://", &rest))
        return false;
    size_t slash = rest.find('/');
    if (slash == wxString::npos || slash == 0)
        return false;
    wxString host = rest.Left(slash);
    if (host.Contains(":"))
    {
        wxString port = host.AfterFirst(':');
        host = host.BeforeFirst(':');
        if (port.empty() || port.length() > 5 || !port.IsNumber())
            return false;
    }
    // IsHostName also refuses a user name ("@"), a query or fragment put before the first "/".
    wxString name = domain.Lower();
    // The added dot keeps the match on a label boundary: "api.korvatin.com" passes for
    // "korvatin.com", "notkorvatin.com" does not.
    return IsHostName(host) && (host == name || host.EndsWith("." + name));
}
} // namespace

wxString ServiceDomain()
{
    for (const wxString& value : ConfigValue::Read("ServiceDomain"))
    {
        // A value with a port, slash or space fails here, and the next one is tried.
        if (IsHostName(value))
            return value;
    }
    return DefaultDomain;
}

wxString DefaultBaseUrl(const wxString& domain)
{
    return "https://" + domain + "/";
}

bool IsAcceptedBaseUrl(const wxString& value, const wxString& domain)
{
    wxString url = WithScheme(value);
    return IsServiceUrl(url, domain) || BeginsWithLoopback(url);
}

wxString ChooseBaseUrl(const std::vector<wxString>& configured, const wxString& domain, bool debuggerAttached)
{
    wxString url = DefaultBaseUrl(domain);
    for (const wxString& value : configured)
    {
        if (value.length() > LongestValue)
            continue;
        // With a debugger attached the first value of permitted length ends the search, even if a
        // later one would be acceptable.
        if (debuggerAttached || IsAcceptedBaseUrl(value, domain))
        {
            url = value;
            break;
        }
    }
    // "//host/" takes the scheme alone; a bare "host/" takes the whole "https://".
    url = WithScheme(url);
    // Needed because the debugger case skips the test above; a refused value gives the default,
    // not the next candidate.
    if (!IsAcceptedBaseUrl(url, domain))
        url = DefaultBaseUrl(domain);
    return url;
}
