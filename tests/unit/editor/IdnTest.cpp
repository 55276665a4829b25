/*
 * Checks how typed addresses are taken apart and how international host names become ASCII.
 * PunycodeEncode is run on known samples and on input too long for it, GetUrlScheme and GetUrlHost
 * on tables of addresses, and IdnEncodeUrl on whole addresses, where finding the host and encoding
 * its labels come together. Rows pair an input with its exact result, so a new rule is usually
 * tested by adding a row. Input beyond ASCII is written as code points or UTF-8 bytes, so the
 * cases do not depend on the encoding in which the source is read.
 */
#include "vault/Idn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Input is held as code points, not UTF-8 bytes, and the expected text is bare Punycode, without
// the "xn--" that IdnEncodeUrl puts before a converted label.
struct Sample
{
    const char* m_label;
    std::u32string m_input;
    // The last hyphen divides the ASCII characters, copied first in their order, from the digits
    // that place the others. With ASCII input alone nothing follows it, so "-> $1.00 <-" gains one
    // trailing hyphen; with no ASCII at all, as in the Arabic row, there is no hyphen.
    const char* m_output;
};

// RFC 3492 section 7.1.
const std::vector<Sample> Samples = {
    {"A Arabic",
     {0x0644, 0x064A, 0x0647, 0x0645, 0x0627, 0x0628, 0x062A, 0x0643, 0x0644, 0x0645, 0x0648, 0x0634, 0x0639,
      0x0631, 0x0628, 0x064A, 0x061F},
     "egbpdaj6bu4bxfgehfvwxn"},
    {"B Chinese simplified",
     {0x4ED6, 0x4EEC, 0x4E3A, 0x4EC0, 0x4E48, 0x4E0D, 0x8BF4, 0x4E2D, 0x6587},
     "ihqwcrb4cv8a8dqg056pqjye"},
    {"C Chinese traditional",
     {0x4ED6, 0x5011, 0x7232, 0x4EC0, 0x9EBD, 0x4E0D, 0x8AAA, 0x4E2D, 0x6587},
     "ihqwctvzc91f659drss3x8bo0yb"},
    {"D Czech",
     {0x0050, 0x0072, 0x006F, 0x010D, 0x0070, 0x0072, 0x006F, 0x0073, 0x0074, 0x011B, 0x006E,
      0x0065, 0x006D, 0x006C, 0x0075, 0x0076, 0x00ED, 0x010D, 0x0065, 0x0073, 0x006B, 0x0079},
     "Proprostnemluvesky-uyb24dma41a"},
    {"L 3nen B gumi",
     {0x0033, 0x5E74, 0x0042, 0x7D44, 0x91D1, 0x516B, 0x5148, 0x751F},
     "3B-ww4c5e180e575a65lsy2b"},
    {"M Amuro Namie",
     {0x5B89, 0x5BA4, 0x5948, 0x7F8E, 0x6075, 0x002D, 0x0077, 0x0069, 0x0074, 0x0068, 0x002D, 0x0053,
      0x0055, 0x0050, 0x0045, 0x0052, 0x002D, 0x004D, 0x004F, 0x004E, 0x004B, 0x0045, 0x0059, 0x0053},
     "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
    {"P Maji de Koi",
     {0x004D, 0x0061, 0x006A, 0x0069, 0x3067, 0x004B, 0x006F, 0x0069, 0x3059, 0x308B, 0x0035, 0x79D2, 0x524D},
     "MajiKoi5-783gue6qz075azm5e"},
    {"S basic only",
     {0x002D, 0x003E, 0x0020, 0x0024, 0x0031, 0x002E, 0x0030, 0x0030, 0x0020, 0x003C, 0x002D},
     "-> $1.00 <--"},
};

TEST(Punycode, EncodesTheRfcSamples)
{
    for (const Sample& sample : Samples)
    {
        std::string output;
        // A refusal ends the whole test, because the output would then mean nothing; a mismatch on
        // the next line only marks its row and lets the others run.
        ASSERT_TRUE(PunycodeEncode(sample.m_input, output)) << sample.m_label;
        EXPECT_EQ(output, sample.m_output) << sample.m_label;
    }
}

TEST(Punycode, RefusesAnEncodingLongerThanTheLimit)
{
    std::string output;
    // Each character beyond ASCII costs at least one digit, so 300 of them cannot encode to fewer
    // than 300 characters, while the 20 below need only a few more than 20. The same string
    // receives both results, so a refusal must not spoil the next call.
    EXPECT_FALSE(PunycodeEncode(std::u32string(300, U'\u00e9'), output));
    EXPECT_TRUE(PunycodeEncode(std::u32string(20, U'\u00e9'), output));
}

TEST(UrlScheme, IsTheTextBeforeTheFirstSeparatorWhenItIsAScheme)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"http://example.com/", "http"},  {"HTTPS://example.com/", "HTTPS"},
        {" http://example.com/", "http"}, {"svn+ssh://example.com/", "svn+ssh"},
        {"example.com/http://x", ""},     {"example.com", ""},
        {"1http://example.com/", ""},     {"my site://example.com/", ""},
    };
    for (const auto& [url, scheme] : cases)
        EXPECT_EQ(GetUrlScheme(url).utf8_string(), scheme) << url;
}

// The host ends at "/", "?", "#" or the end; user information and port are not part of it.
TEST(UrlHost, IsTakenByTheUrlRules)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"https://www.example.com:8080/a/b?c=d", "www.example.com"},
        {"example.com", "example.com"},
        {"http://example.com./x", "example.com"},
        {"ftp://user.host", "user.host"},
        {"https://shop.example.com?ref=x", "shop.example.com"},
        {"https://example.com#top", "example.com"},
        {"https://user@example.com/", "example.com"},
        {"https://user:pw@example.com:8443/", "example.com"},
        {"https://a@b@example.com/", "example.com"},
        {"http://[::1]:8080/", "[::1]"},
        {"//example.com/x", "example.com"},
        {"user@example.com", "example.com"},
        // A "://" later in the address is not a scheme's.
        {"example.com/?next=https://other.example/", "example.com"},
        {"  https://example.com/", "example.com"},
        {"https:///path", ""},
        {"my site://example.com/", ""},
    };
    for (const auto& [url, host] : cases)
        EXPECT_EQ(GetUrlHost(url).utf8_string(), host) << url;
}

// Only a label with characters beyond ASCII is converted, after case folding; everything around it
// stays as typed.
TEST(IdnEncodeUrl, ConvertsOnlyTheInternationalLabels)
{
    // Literals are split after bytes such as \xbc because a hex escape takes in every hex digit
    // that follows: "\xbc" joined to "cher" would read the "c" as part of the number. Upper and
    // lower case forms of a converted label give one result, yet pure ASCII labels keep their
    // case. Empty labels and a final dot survive, so "a..b\xc3\xbc.c" becomes "a..xn--b-eha.c",
    // though GetUrlHost drops such a dot.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://www.example.com/path", "https://www.example.com/path"},
        {"https://shop.example.com?ref=x", "https://shop.example.com?ref=x"},
        {"https://example.com#top", "https://example.com#top"},
        {"https://user@example.com/", "https://user@example.com/"},
        {"http://[::1]:8080/", "http://[::1]:8080/"},
        {"http://[::1]/k\xc3\xa4se", "http://[::1]/k\xc3\xa4se"},
        {"https://my_host.example.com/", "https://my_host.example.com/"},
        {"HTTPS://Www.Example.COM/", "HTTPS://Www.Example.COM/"},
        {"http://.example.com/", "http://.example.com/"},
        {"\xc3\xbc://\xc3\xbc/", "\xc3\xbc://\xc3\xbc/"},
        {"http://[\xc3\xbc]/", "http://[\xc3\xbc]/"},
        {"example.com/?next=https://b\xc3\xbc"
         "cher.example/",
         "example.com/?next=https://b\xc3\xbc"
         "cher.example/"},
        {"https://B\xc3\x9c"
         "CHER.example/",
         "https://xn--bcher-kva.example/"},
        {"https://b\xc3\xbc"
         "cher.example/",
         "https://xn--bcher-kva.example/"},
        {"https://user:pw@b\xc3\xbc"
         "cher.example/",
         "https://user:pw@xn--bcher-kva.example/"},
        // The user information keeps its own text, even when it matches the host's.
        {"https://b\xc3\xbc"
         "cher@b\xc3\xbc"
         "cher.example/",
         "https://b\xc3\xbc"
         "cher@xn--bcher-kva.example/"},
        {"https://b\xc3\xbc"
         "cher.example?q=\xc3\xbc",
         "https://xn--bcher-kva.example?q=\xc3\xbc"},
        {"https://b\xc3\xbc"
         "cher.example#\xc3\xbc",
         "https://xn--bcher-kva.example#\xc3\xbc"},
        {"https://www.b\xc3\xbc"
         "cher.example:8443/k\xc3\xa4se?x=1",
         "https://www.xn--bcher-kva.example:8443/k\xc3\xa4se?x=1"},
        {"b\xc3\xbc"
         "cher.de",
         "xn--bcher-kva.de"},
        {"b\xc3\xbc"
         "cher.de:8080",
         "xn--bcher-kva.de:8080"},
        {"user@b\xc3\xbc"
         "cher.de",
         "user@xn--bcher-kva.de"},
        {"//b\xc3\xbc"
         "cher.de/x",
         "//xn--bcher-kva.de/x"},
        {"http://M\xc3\x9c"
         "NCHEN.de./",
         "http://xn--mnchen-3ya.de./"},
        {"https://\xd0\x9f\xd0\xa0\xd0\x98\xd0\x9c\xd0\x95\xd0\xa0.example/",
         "https://xn--e1afmkfd.example/"},
        {"http://"
         "\xe4\xbe\x8b\xe3\x81\x88"
         ".jp",
         "http://xn--r8jz45g.jp"},
        {"http://a..b\xc3\xbc.c/", "http://a..xn--b-eha.c/"},
        {"http://.b\xc3\xbc"
         "cher.de/",
         "http://.xn--bcher-kva.de/"},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(IdnEncodeUrl(wxString::FromUTF8(url)).utf8_string(), expected) << url;
}

TEST(IdnEncodeUrl, LeavesAnOverlongLabelUnchanged)
{
    std::string label;
    // Two bytes form one code point, so the label has 300 characters, the same length that
    // PunycodeEncode refuses above.
    for (int i = 0; i < 300; ++i)
        label += "\xc3\xa9";
    const wxString url = wxString::FromUTF8("http://" + label + ".example.com/");
    // When a label cannot be encoded the address comes back as typed, rather than empty or with
    // the label cut short.
    EXPECT_EQ(IdnEncodeUrl(url), url);
}
} // namespace
