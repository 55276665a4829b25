/*
 * Runs ParseXml over good and bad documents and checks what comes out of it together: the Vault it
 * fills, the reports it buffers and the message shown to the user. An odd element or a missing
 * attribute in a readable document must leave reports and still give true, while a document that
 * cannot be read gives false with one report and one message. Reports are compared in order, so a
 * changed order of checks in the parser shows up here. They are buffered outside the fixture
 * object, so the tests depend on the clean state that VaultFixture sets up.
 */
#include "VaultTestData.h"

#include "ground/Diagnostics.h"
#include "support/RecordingPrompts.h"
#include "vault/VaultParser.h"

using namespace VaultTest;

namespace
{
class XmlParserTest : public VaultFixture
{
  protected:
    // Fills m_vault, which is not emptied between calls, so a test calls this once and takes a
    // local Vault for any further document.
    bool Parse(const std::string& data, const std::string& key = VaultKey)
    {
        return ParseXml(data, Text(key), m_vault);
    }

    Vault m_vault;
};

// Builds the expected reports in the order of `names`. The result is compared as part of a whole
// vector, so the names must stand in the order in which the parser looks for them.
std::vector<wxString> MissingAccountAttributes(std::initializer_list<const char*> names)
{
    std::vector<wxString> reports;
    for (const char* name : names)
        reports.push_back(wxString("ParseXml() missing account attribute attr=") + name);
    return reports;
}
} // namespace

TEST_F(XmlParserTest, ReadsEveryHandledAttributeAndReportsTheRest)
{
    // The fixture is encrypted with the same key that Parse uses by default. The plain values
    // expected below therefore appear only if the parser has decrypted them.
    ASSERT_TRUE(Parse(ExpandedFixture("every_attribute.xml", VaultKey)));

    // Attributes of both "accounts" elements, the later value replacing the earlier one.
    EXPECT_EQ(m_vault.m_attributes,
              (Attributes{{"accts_version", "94"}, {"cbc", "0"}, {"pwhint", "hint"}, {"extra_flag", "1"}}));
    // ASSERT rather than EXPECT, because the indexes 0 to 3 used below would read past the end of
    // a shorter vector.
    ASSERT_EQ(m_vault.m_accounts.size(), 4u);

    // The first account is compared as a whole, so a surplus attribute fails the test as well as a
    // missing one. The later accounts are checked only for selected values.
    const Account& bank = m_vault.m_accounts[0];
    EXPECT_EQ(bank.m_attributes, (Attributes{{"name", "Bank"},
                                             {"urid", "5"},
                                             {"id", "1001"},
                                             {"url", "https://bank.example/login?a=1&b=2"},
                                             {"m", "0"},
                                             {"http", "0"},
                                             {"fav", "1"},
                                             {"favico", "icon"},
                                             {"autologin", "0"},
                                             {"basic_auth", "0"},
                                             {"group", "Finance"},
                                             {"fiid", "9"},
                                             {"genpw", "1"},
                                             {"extra", Text("Branch 12, Zoë")},
                                             {"isbookmark", "0"},
                                             {"never_autofill", "1"},
                                             {"last_touch", "1700000001"},
                                             {"sharedfromaid", ""},
                                             {"sn", "0"},
                                             {"pwprotect", "1"}}));
    EXPECT_FALSE(bank.m_application);
    ASSERT_EQ(bank.m_fieldGroups.size(), 2u);
    const FieldGroup& login = bank.m_fieldGroups[0];
    EXPECT_EQ(login.m_attributes, (Attributes{{"u", "alice"},
                                              {"p", "s3cret"},
                                              {"url", "https://bank.example/"},
                                              {"urid", "5"},
                                              {"submit_id", "go"},
                                              {"captcha_id", ""},
                                              {"custom_js", ""},
                                              {"o", "x"}}));
    ASSERT_EQ(login.m_fields.size(), 4u);
    EXPECT_EQ(login.m_fields[0],
              (Attributes{{"name", "user"}, {"type", "text"}, {"value", "alice"}, {"formname", "f"}}));
    EXPECT_EQ(login.m_fields[1], (Attributes{{"name", "pin"}, {"type", "password"}, {"value", "1234"}}));
    EXPECT_EQ(login.m_fields[2].GetText("value"), "on");         // checkbox: unchanged
    EXPECT_EQ(login.m_fields[3].GetText("value"), "kept@as.is"); // only text and password decrypt
    EXPECT_EQ(bank.m_fieldGroups[1].m_fields[0].GetText("value"), "other");
    // Only the first "login" counts for the credentials.
    EXPECT_EQ(GetAccountUsername(bank), "alice");
    EXPECT_EQ(GetAccountPassword(bank), "s3cret");

    const Attributes& note = m_vault.m_accounts[1].m_attributes;
    EXPECT_EQ(note.GetText("sn"), "1");
    // Checked apart from the value: the attribute has to be present even though its text is empty.
    EXPECT_TRUE(note.Has("url"));
    EXPECT_EQ(note.GetText("url"), "");
    EXPECT_EQ(note.GetText("group"), NoGroupName());
    EXPECT_EQ(note.GetText("extra"), "WPA key");
    EXPECT_EQ(GetEntryKind(m_vault.m_accounts[1]), EntryKind::SecureNote);

    const Attributes& odd = m_vault.m_accounts[2].m_attributes;
    EXPECT_EQ(odd.GetText("name"), "Odd row");
    EXPECT_EQ(odd.GetText("group"), "Misc");
    EXPECT_EQ(odd.GetText("sn"), "0");

    const Account& mail = m_vault.m_accounts[3];
    EXPECT_EQ(mail.m_attributes.GetText("sn"), "0");
    EXPECT_EQ(GetAccountUsername(mail), "eve@mail.example"); // empty "u": the first text field
    EXPECT_EQ(GetAccountPassword(mail), "pw");
    ASSERT_EQ(mail.m_fieldGroups[0].m_fields.size(), 3u);
    EXPECT_EQ(mail.m_fieldGroups[0].m_fields[2].GetText("name"), "bogus");

    // Comparing the vectors fixes order and number: one report for the row name, 14 for missing
    // account attributes and two for fields, 17 in all. A new attribute handled by the parser but
    // absent from the fixture would need its name added at the right place in this list.
    std::vector<wxString> expected = {"ParseXml() rowname is not 'account' rowname=entry"};
    for (const wxString& report : MissingAccountAttributes(
             {"urid", "m", "http", "fav", "favico", "autologin", "basic_auth", "fiid", "genpw", "extra",
              "isbookmark", "never_autofill", "last_touch", "sharedfromaid"}))
        expected.push_back(report);
    expected.push_back("ParseXml() missing field attribute attr=name");
    expected.push_back("ParseXml() rowname is not 'field' or 'otherfield' rowname=input");
    EXPECT_EQ(Reports(), expected);
    // Oddities that do not stop the parse are only reported; the user gets no message for them.
    EXPECT_TRUE(RecordingPrompts::Installed().Messages().empty());
}

TEST_F(XmlParserTest, UnexpectedShapesAreReportedAndReadOn)
{
    // Several faults in one document: an unexpected root name, a comment ahead of the first
    // "accounts", an "accounts" without accts_version, and an account that has neither a name nor
    // most other attributes.
    const std::string document = "<korvatin><!--accounts--><accounts/><accounts accts_version=\"3\">"
                                 "<account id=\"1\" group=\"\" sn=\"1\"/></accounts></korvatin>";
    // The empty key is reported first and does not stop the parse.
    ASSERT_TRUE(Parse(document, ""));
    ASSERT_EQ(m_vault.m_accounts.size(), 1u);
    // An empty group in the document is replaced by the name for entries without a group.
    EXPECT_EQ(m_vault.m_accounts[0].m_attributes.GetText("group"), NoGroupName());
    // The element has no url, and the parser must not add an empty one.
    EXPECT_FALSE(m_vault.m_accounts[0].m_attributes.Has("url"));
    const std::vector<wxString> reports = Reports();
    // Only a lower bound, because the account lacks further attributes whose reports follow. The
    // first five are fixed by index, so fewer must end the test here.
    ASSERT_GE(reports.size(), 5u);
    EXPECT_EQ(reports[0], "ParseXml() keyhextemp not defined");
    EXPECT_EQ(reports[1], "ParseXml() invalid root=korvatin");
    EXPECT_EQ(reports[2], "ParseXml() failed to get root 2nd element");
    EXPECT_EQ(reports[3], "ParseXml() failed to find accts_version");
    EXPECT_EQ(reports[4], "ParseXml() missing account attribute attr=name");
}

// Data that is not a whole XML document fails the open with a message; the program goes on.
TEST_F(XmlParserTest, DataThatIsNotADocumentFailsWithAMessage)
{
    const std::string whole = ExpandedFixture("every_attribute.xml", VaultKey);
    const std::string noRoot = "ParseXml() failed to get root element";
    // Each case holds a label, the data and the start of the expected report. "KVB" has three of
    // the five characters of the "KVB64" prefix, and the case expects the plain missing-root
    // failure for it.
    const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
        {"empty", "", noRoot},
        {"plain text", "this is not xml", noRoot},
        {"declaration only", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", noRoot},
        {"declaration and too little for a blob", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>KVB", noRoot},
        {"cut in the middle", whole.substr(0, whole.size() / 2), "ParseXml() invalid document"},
    };
    for (const auto& [what, data, report] : cases)
    {
        SCOPED_TRACE(what);
        // SetUp runs once for the whole test, not for each case. Without these two resets the
        // second case would find the message and report of the first and its counts would be two.
        RecordingPrompts::Installed().Clear();
        Diagnostics::ResetForTests();
        Vault vault;
        EXPECT_FALSE(ParseXml(data, Text(VaultKey), vault));
        const std::vector<RecordingPrompts::Message> messages = RecordingPrompts::Installed().Messages();
        // Guards the index below. A failure here leaves the whole test, so the remaining cases do
        // not run; the trace names the case that failed.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, "An error occurred");
        EXPECT_EQ(messages[0].text, "Your data could not be successfully parsed.");
        EXPECT_EQ(messages[0].style, wxOK | wxICON_INFORMATION);
        ASSERT_EQ(Reports().size(), 1u);
        // Only the start is compared, which leaves the parser free to add details after it.
        EXPECT_TRUE(Reports()[0].StartsWith(report)) << Reports()[0];
    }
}

// A document nested far deeper than any vault would take the XML reader's stack; it is refused.
TEST_F(XmlParserTest, DeeplyNestedDocumentsAreRefused)
{
    // No element is closed, so the text is also malformed. Expecting the nesting report alone
    // shows that depth is judged before the document could be rejected as invalid.
    std::string deep = "<response><accounts accts_version=\"1\">";
    for (int i = 0; i < 200000; ++i)
        deep += "<account>";
    EXPECT_FALSE(Parse(deep));
    EXPECT_EQ(Reports(), std::vector<wxString>{"ParseXml() document nested too deeply"});
    ASSERT_EQ(RecordingPrompts::Installed().Messages().size(), 1u);
    EXPECT_EQ(RecordingPrompts::Installed().Messages()[0].caption, "An error occurred");

    // Many flat entries whose values, comments and CDATA hold the characters of tags are not nesting.
    std::string wide = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE response><response>"
                       "<accounts accts_version='1'><!-- <account> <account> -->";
    // Each round adds two sibling accounts, so the real depth stays the same. A depth count that
    // took the two tags inside CDATA for opening ones would rise by 2 a round, to 600 after 300
    // rounds. The quoted '>' would likewise end a tag too early if quotes were ignored.
    for (int i = 0; i < 300; ++i)
        wide += "<account id=\"" + std::to_string(i) +
                "\" custom_js=\"if (a > b) go('<x>');\" o='<login>'><![CDATA[<login><field>]]></account>"
                "<account id = '>' /><!-- -->";
    wide += "</accounts></response>";
    // A fresh vault, since m_vault was already handed to the refused parse.
    Vault vault;
    EXPECT_TRUE(ParseXml(wide, Text(VaultKey), vault));
    // 300 rounds of two accounts each; a smaller number would mean that an entry was swallowed by
    // the text around it.
    EXPECT_EQ(vault.m_accounts.size(), 600u);
    EXPECT_EQ(vault.m_accounts[0].m_attributes.GetText("custom_js"), "if (a > b) go('<x>');");
}
