/*
 * Feeds reply documents to ParseXmlReply and checks both outcomes. A valid one fills the root's
 * attributes and a list of rows, one for each child element; a refused one returns false with an
 * error text. Limits on nesting and on the number of elements are tested just inside and well or
 * just beyond them, with markup inside quotes and comments that must not disturb the counting.
 */
#include "messaging/ReplyParse.h"

#include "ReplyCatcher.h"
#include "ground/Diagnostics.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The rows keep document order whatever their element names, which are stored under "_name". The
// line breaks and indentation between them are no rows, "&amp;" is decoded, and the two bytes of
// the second name are read as one UTF-8 letter.
TEST(ReplyParse, ValidReplyGivesRootAttributesAndRowsInDocumentOrder)
{
    const char* body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<korvatin rc=\"OK\" iterations=\"5000\">\n"
                       "  <account name=\"b\" url=\"http://x/?a=1&amp;b=2\"/>\n"
                       "  <account name=\"\xc3\xa4\"/>\n"
                       "  <session server_sessionid=\"abc\"/>\n"
                       "</korvatin>";
    XmlReply reply;
    wxString error;
    ASSERT_TRUE(ParseXmlReply(body, reply, error)) << error;
    EXPECT_EQ(reply.GetXMLRC(), "OK");
    EXPECT_EQ(reply.m_root["_name"], "korvatin");
    EXPECT_EQ(reply.m_root["iterations"], "5000");
    // Must hold before the rows are indexed below, so it ends the test on failure.
    ASSERT_EQ(reply.m_rows.size(), 3u);
    EXPECT_EQ(reply.m_rows[0]["_name"], "account");
    EXPECT_EQ(reply.m_rows[0]["url"], "http://x/?a=1&b=2");
    EXPECT_EQ(reply.m_rows[1]["name"], wxString::FromUTF8("\xc3\xa4"));
    EXPECT_EQ(reply.m_rows[2]["server_sessionid"], "abc");
}

// One refused document with the error expected for it; the name only labels a failure.
struct InvalidCase
{
    const char* name;
    std::string body;
    const char* error; // exact text, or null when only the prefix is fixed
};

TEST(ReplyParse, DocumentsThatAreNotValidRepliesFail)
{
    // The first three are not well-formed XML, so the position and description are left open. The
    // others are well-formed but have the wrong shape, and give row 1, column 1 and an empty
    // description wherever the fault lies.
    const InvalidCase cases[] = {
        {"not xml", "this is not xml <", nullptr},
        {"truncated", "<korvatin rc=\"OK\"><row a=\"1\"/>", nullptr},
        {"empty", "", nullptr},
        {"other root", "<otherroot rc=\"OK\"/>", "XML parse error row=1 col=1 desc="},
        {"no rc", "<korvatin ok=\"1\"><row/></korvatin>", "XML parse error row=1 col=1 desc="},
        {"text between rows", "<korvatin rc=\"OK\"><a/>text<b/></korvatin>",
         "XML parse error row=1 col=1 desc="},
        {"comment between rows", "<korvatin rc=\"OK\"><a/><!-- c --><b/></korvatin>",
         "XML parse error row=1 col=1 desc="},
    };
    for (const InvalidCase& c : cases)
    {
        XmlReply reply;
        wxString error;
        EXPECT_FALSE(ParseXmlReply(c.body.c_str(), reply, error)) << c.name;
        if (c.error)
            EXPECT_EQ(error, c.error) << c.name;
        else
            EXPECT_TRUE(error.StartsWith("XML parse error row=")) << c.name << ": " << error;
    }
}

TEST(ReplyParse, DeepNestingIsRefusedBeforeTheParserRecurses)
{
    std::string body;
    // The "/>" inside the quotes must not count as an end. A scan that took it for one would see
    // every level closed at once and miss the 100000 open elements.
    for (int level = 0; level < 100000; ++level)
        body += "<a x='/>'>";
    XmlReply reply;
    wxString error;
    EXPECT_FALSE(ParseXmlReply(body.c_str(), reply, error));
    EXPECT_EQ(error, "XML parse error row=1 col=1 desc=Document nested too deeply");

    // 5000 siblings lie only one level below the root, so the depth limit must not react to the
    // number of elements. Here too each attribute value holds a "/>" that closes nothing.
    std::string shallow = "<korvatin rc=\"OK\">";
    for (int row = 0; row < 5000; ++row)
        shallow += "<r n=\"a/>b\"/>";
    shallow += "</korvatin>";
    XmlReply wide;
    EXPECT_TRUE(ParseXmlReply(shallow.c_str(), wide, error)) << error;
    EXPECT_EQ(wide.m_rows.size(), 5000u);
}

// A reply of countless small rows would cost hundreds of times its bytes once parsed; it is refused
// before the parser builds anything, while the largest reply of that shape still reads.
TEST(ReplyParse, CountlessElementsAreRefusedUnread)
{
    // Gives count rows plus the root, so count + 1 elements; count must be at least 1.
    // MaxReplyElements is thus one too many, and one less meets the limit exactly. The "<r/>" in
    // the comment and in the last attribute must not be counted, or the largest permitted document
    // would be refused.
    auto rows = [](std::size_t count)
    {
        std::string body = "<!-- <r/> --><korvatin rc=\"OK\">";
        for (std::size_t row = 1; row < count; ++row)
            body += "<r/>";
        return body + "<r n='<r/>'/></korvatin>";
    };
    XmlReply refused;
    wxString error;
    EXPECT_FALSE(ParseXmlReply(rows(MaxReplyElements).c_str(), refused, error));
    EXPECT_EQ(error, "XML parse error row=1 col=1 desc=Document has too many elements");
    EXPECT_TRUE(refused.m_rows.empty());

    XmlReply largest;
    EXPECT_TRUE(ParseXmlReply(rows(MaxReplyElements - 1).c_str(), largest, error)) << error;
    EXPECT_EQ(largest.m_rows.size(), MaxReplyElements - 1);
}

TEST(ReplyParse, AnAttributeNamedLikeTheNameKeyIsReported)
{
    Diagnostics::ResetForTests();
    XmlReply reply;
    wxString error;
    // The attribute collides with the key that holds the element's name. Parsing still succeeds
    // and the conflict is only reported; which value the row keeps is not checked.
    EXPECT_TRUE(ParseXmlReply("<korvatin rc=\"OK\"><row _name=\"x\"/></korvatin>", reply, error));
    EXPECT_TRUE(ErrorReported("Conflict, we use _name internally"));
}
} // namespace
