/*
 * Checks the CSV export as text: how a single value is quoted, which attribute of each kind of
 * entry lands in which column, and when a password is left blank. The tests build small vaults in
 * memory and compare the complete output of FormatCsv, so a change of column, order or line end
 * shows up at once.
 */
#include "VaultTestData.h"

#include "vault/CsvText.h"

using namespace VaultTest;

namespace
{
class CsvTextTest : public VaultFixture
{
};

// Copies by data and size, so a zero byte inside the text would not cut the comparison short.
std::string AsString(const SecureString& text)
{
    return std::string(text.data(), text.size());
}
} // namespace

TEST_F(CsvTextTest, QuotingTable)
{
    // Comma, double quote, line feed and carriage return each force quotes, and inner quotes are
    // doubled. Semicolon, tab and non-ASCII letters do not.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain value", "plain value"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"note with\na \"quote\"", "\"note with\na \"\"quote\"\"\""},
        {"Zoë's café; tab\there", "Zoë's café; tab\there"},
    };
    for (const auto& [value, quoted] : cases)
        EXPECT_EQ(AsString(QuoteCsvField(value)), quoted) << value;
}

TEST_F(CsvTextTest, OneLinePerAccountInVaultOrder)
{
    Vault vault;
    // An empty vault gives the header alone, with no line end after it. The larger case below ends
    // without one too.
    EXPECT_EQ(AsString(FormatCsv(vault)), "url,username,password,extra,name,grouping,fav");

    Account site;
    // "username" differs from the form's "u" on purpose: "ann" in the output proves that the field
    // group wins.
    site.m_attributes = {{"url", "https://a.example/"}, {"name", Text("Zoë")}, {"group", "Web"}, {"fav", "1"},
                         {"username", "unused"},        {"extra", "x,y"}};
    site.m_fieldGroups.push_back(FieldGroup{{{"u", "ann"}, {"p", "p\"w"}}, {}});
    Account note;
    note.m_attributes = {{"url", "http://sn"},     {"sn", "1"}, {"extra", "line1\nline2"}, {"name", "Note"},
                         {"group", NoGroupName()}, {"fav", "0"}};
    Account app;
    app.m_application = true;
    // For an application the first column takes "appname", so "ignored" must not appear.
    app.m_attributes = {{"appname", "edit.exe"}, {"url", "ignored"}, {"username", "u"},
                        {"password", "p"},       {"name", "Editor"}, {"group", "Tools"}};
    Account marker;
    // No "fav" is set here, which leaves the last column empty; the note's "0" is written out.
    marker.m_attributes = {{"url", "http://group"}, {"group", "Team"}};
    vault.m_accounts = {site, note, app, marker};

    EXPECT_EQ(AsString(FormatCsv(vault)), "url,username,password,extra,name,grouping,fav\n"
                                          "https://a.example/,ann,\"p\"\"w\",\"x,y\",Zoë,Web,1\n"
                                          "http://sn,,,\"line1\nline2\",Note,(none),0\n"
                                          "edit.exe,u,p,,Editor,Tools,\n"
                                          "http://group,,,,,Team,");
}

// A password shared in with the password hidden is no more readable from the CSV than by copying it.
TEST_F(CsvTextTest, SharedInPasswordsStayOutOfTheFile)
{
    Vault vault;
    for (const char* from : {"", "0", "1", "314"})
    {
        Account site;
        site.m_attributes = {{"url", "https://example.com/"},
                             {"username", "alice"},
                             {"password", "secret-pw"},
                             {"name", from},
                             {"sharedfromaid", from}};
        FieldGroup form;
        form.m_attributes = {{"u", "alice"}, {"p", "secret-pw"}};
        // The entry marked "1" gets no form, so its password could come only from the attributes,
        // while "314" has it in the form as well. Both must come out blank; an empty mark and "0"
        // count as not shared.
        if (*from != '1')
            site.m_fieldGroups.push_back(form);
        vault.m_accounts.push_back(site);
    }
    EXPECT_EQ(AsString(FormatCsv(vault)), "url,username,password,extra,name,grouping,fav\n"
                                          "https://example.com/,alice,secret-pw,,,,\n"
                                          "https://example.com/,alice,secret-pw,,0,,\n"
                                          "https://example.com/,alice,,,1,,\n"
                                          "https://example.com/,alice,,,314,,");
}
