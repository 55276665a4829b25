#include "session/BaseUrl.h"

#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/utils.h>

namespace
{
// One row of the table: the configured values stand in order of precedence, and the name is
// printed on failure because the rows share a single assertion.
struct BaseUrlCase
{
    const char* name;
    std::vector<wxString> configured;
    bool debugger;
    const char* expected;
};

TEST(BaseUrlTest, AcceptanceTable)
{
    // A value is accepted when its host is the domain or a subdomain of it over https, or is
    // localhost over plain http. The overlong value has 21 + 120 = 141 characters and would pass
    // the domain rule by its host, so the expected localhost shows that length alone rules it out.
    // In the last row the debugger flag stops the search after the first value: localhost is next
    // in the list, yet the fallback is returned.
    const BaseUrlCase cases[] = {
        {"nothing configured", {}, false, "https://korvatin.com/"},
        {"domain value", {"https://korvatin.com/"}, false, "https://korvatin.com/"},
        {"domain anywhere", {"https://eu.korvatin.com/"}, false, "https://eu.korvatin.com/"},
        {"two slashes get https:", {"//korvatin.com/"}, false, "https://korvatin.com/"},
        {"bare host gets https://", {"korvatin.com/"}, false, "https://korvatin.com/"},
        {"loopback without port", {"http://localhost/"}, false, "http://localhost/"},
        {"loopback with port", {"http://localhost:8443/"}, false, "http://localhost:8443/"},
        {"unrelated host", {"https://example.org/"}, false, "https://korvatin.com/"},
        {"domain without slash", {"https://korvatin.com"}, false, "https://korvatin.com/"},
        {"loopback name as prefix", {"http://localhost.example.org/"}, false, "https://korvatin.com/"},
        {"loopback port not a number", {"http://localhost:ab/"}, false, "https://korvatin.com/"},
        {"loopback over https", {"https://localhost/"}, false, "https://korvatin.com/"},
        {"domain as a path", {"http://evil.example/korvatin.com/"}, false, "https://korvatin.com/"},
        {"domain as a path over https",
         {"https://evil.example/korvatin.com/"},
         false,
         "https://korvatin.com/"},
        {"domain in the query", {"https://evil.example?korvatin.com/"}, false, "https://korvatin.com/"},
        {"domain as a user name", {"https://korvatin.com@evil.example/"}, false, "https://korvatin.com/"},
        {"domain as a prefix of the host",
         {"https://korvatin.com.evil.example/"},
         false,
         "https://korvatin.com/"},
        {"domain as a suffix of a name", {"https://evilkorvatin.com/"}, false, "https://korvatin.com/"},
        {"domain over plain http", {"http://korvatin.com/"}, false, "https://korvatin.com/"},
        {"subdomain with a port", {"https://eu.korvatin.com:8443/"}, false, "https://eu.korvatin.com:8443/"},
        {"first accepted source wins",
         {"https://example.org/", "http://localhost:9000/", "https://korvatin.com/"},
         false,
         "http://localhost:9000/"},
        {"value too long to read",
         {"https://korvatin.com/" + wxString('x', 120), "http://localhost/"},
         false,
         "http://localhost/"},
        {"debugger takes the first value",
         {"https://staging.korvatin.com/", "http://localhost/"},
         true,
         "https://staging.korvatin.com/"},
        {"debugger still falls back",
         {"https://example.org/", "http://localhost/"},
         true,
         "https://korvatin.com/"},
    };
    for (const BaseUrlCase& c : cases)
        EXPECT_EQ(ChooseBaseUrl(c.configured, "korvatin.com", c.debugger), c.expected) << c.name;
}

TEST(BaseUrlTest, TheDomainIsASetting)
{
    EXPECT_EQ(ServiceDomain(), "korvatin.com");
    EXPECT_EQ(ChooseBaseUrl({"https://vault.example.test/"}, "example.test", false),
              "https://vault.example.test/");
    // The value that passes with the default domain is refused here, and the fallback is built
    // from the domain argument too, not from a fixed address.
    EXPECT_EQ(ChooseBaseUrl({"https://korvatin.com/"}, "example.test", false), "https://example.test/");

    wxSetEnv("KORVATIN_SERVICEDOMAIN", "example.test");
    EXPECT_EQ(ServiceDomain(), "example.test");
    // Anything but a plain host name would let the domain rule match more than a host.
    wxSetEnv("KORVATIN_SERVICEDOMAIN", "example.test/evil");
    // An unusable override gives the built-in domain, not the valid "example.test" read just
    // before, so the variable is looked up again on each call.
    EXPECT_EQ(ServiceDomain(), "korvatin.com");
    wxUnsetEnv("KORVATIN_SERVICEDOMAIN");
}
} // namespace
