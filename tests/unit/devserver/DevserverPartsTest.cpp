// The service's building blocks on their own: form coding, reply documents, the YubiKey and grid
// rules and the store.

#include "DevserverTestSupport.h"

#include "FormCoding.h"
#include "Reply.h"
#include "Secrets.h"
#include "Service.h"
#include "crypto/Sha2.h"
#include "vault/YubikeyOffline.h"

#include <gtest/gtest.h>

using namespace DevserverTest;

TEST(DevserverForm, DecodesFieldsAndRefusesBrokenBodies)
{
    // An encoded plus (%2B) stays a plus while a bare "+" becomes a space, so "a%2Bb+c" has to
    // decode to "a+b c". "flag" has no "=" at all and still has to appear as a key.
    const auto form = ParseForm("cmd=update&name=a%2Bb+c&empty=&flag&x=%C3%BC&x=2");
    ASSERT_TRUE(form);
    EXPECT_EQ(FormValue(*form, "cmd"), "update");
    EXPECT_EQ(FormValue(*form, "name"), "a+b c");
    EXPECT_EQ(FormValue(*form, "empty"), "");
    EXPECT_TRUE(form->count("flag"));
    EXPECT_EQ(FormValue(*form, "x"), "2"); // the later field wins

    // These are bad hex digits, escapes cut short, an empty field name, and bytes that are not
    // valid UTF-8: a lone lead byte (C3), an overlong NUL (C0 80), a surrogate (ED A0 80) and FF,
    // the last one in a name instead of a value.
    for (const char* broken : {"a=%zz", "a=%4", "a=%", "=value", "a=%C3", "a=%C0%80", "a=%ED%A0%80", "%FF=1"})
        EXPECT_FALSE(ParseForm(broken)) << broken;
}

TEST(DevserverForm, EncodingRoundTrips)
{
    // Names and values contain the characters the coding itself uses (space, "&", "=", "+", "%")
    // as well as a line break and non-ASCII text, so a missed escape would split or alter a field.
    const Form form = {{"a b", "x&y=z"}, {"text", "Grüße\nzweite Zeile"}, {"plus", "1+1%"}};
    EXPECT_EQ(ParseForm(EncodeForm(form)), form);
}

TEST(DevserverReply, DocumentKeepsEveryValue)
{
    // The value is itself XML. Its "&amp;" must come back as those five characters, neither
    // decoded once more nor escaped twice, and its quotes, line break and tab must survive inside
    // an attribute.
    Reply reply;
    reply.m_rc = "OK";
    reply.m_rows.push_back(
        {"data", {{"xml", "<?xml version=\"1.0\"?><a b='c'>&amp;</a>\n\tline"}, {"n", "Köln"}}});
    const ParsedReply parsed = ParseReply(RenderReply(reply));
    ASSERT_TRUE(parsed.m_valid);
    EXPECT_EQ(parsed.m_rc, "OK");
    ASSERT_EQ(parsed.m_rows.size(), 1u);
    EXPECT_EQ(parsed.m_rows[0].m_name, "data");
    EXPECT_EQ(parsed.Row(0, "xml"), "<?xml version=\"1.0\"?><a b='c'>&amp;</a>\n\tline");
    EXPECT_EQ(parsed.Row(0, "n"), "Köln");

    const ParsedReply error =
        ParseReply(RenderReply(ErrorReply("SERVER_badrequest", "missing field: email")));
    EXPECT_TRUE(error.m_valid);
    EXPECT_EQ(error.m_root.at("desc"), "missing field: email");
    EXPECT_TRUE(error.m_rows.empty());
}

TEST(DevserverYubikey, OtpMustCarryTheIdentity)
{
    const std::string identity = "cccccchkvtrl";
    // An accepted code has 44 characters: the 12 of the identity and 32 more from the modhex
    // alphabet, which has "b" but not "a".
    const std::string tail(32, 'b');
    EXPECT_TRUE(YubikeyOtpMatches(identity + tail, identity));
    EXPECT_FALSE(YubikeyOtpMatches("cccccchkvtrk" + tail, identity));
    EXPECT_FALSE(YubikeyOtpMatches(identity + tail.substr(1), identity));       // 43 characters
    EXPECT_FALSE(YubikeyOtpMatches(identity + tail + "b", identity));           // 45
    EXPECT_FALSE(YubikeyOtpMatches(identity + std::string(32, 'a'), identity)); // not modhex
}

TEST(DevserverYubikey, PasswordHashIsTheClientsOfflineKey)
{
    // The client opens an offline YubiKey copy with the key derived from a full code; the service
    // must announce the same key for the identity alone.
    const std::string identity = "cccccchkvtrl";
    const wxString code = wxString::FromUTF8(identity + std::string(32, 'b'));
    EXPECT_EQ(YubikeyPasswordHash(identity, YubikeyConstant()), YubikeyOfflineKey(code).utf8_string());
    // A different constant must change the result, otherwise the equality above would hold without
    // the constant being used.
    EXPECT_NE(YubikeyPasswordHash(identity, "KorvatinYubiKez"), YubikeyOfflineKey(code).utf8_string());
}

TEST(DevserverGrid, CellsByCoordinate)
{
    // The letter selects the column and the digit the row, so the index is digit * 10 + (letter -
    // 'A'): "C3" is 3 * 10 + 2 = 32. "K0" would work out to index 10, which holds '.', so the
    // expected 0 shows that the letter's range is checked.
    std::string grid(GridSize, '.');
    grid[0] = 'K';
    grid[9] = 'Z';
    grid[3 * 10 + 2] = 'Q';
    grid[99] = '4';
    const struct
    {
        const char* m_coordinate;
        char m_cell;
    } cases[] = {{"A0", 'K'}, {"J0", 'Z'}, {"C3", 'Q'}, {"J9", '4'},
                 {"K0", 0},   {"A", 0},    {"A10", 0},  {"a0", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GridCell(grid, c.m_coordinate), c.m_cell) << c.m_coordinate;
    EXPECT_EQ(GridCell("short", "A0"), 0);
}

TEST(DevserverSecrets, VerifierDependsOnHashAndSalt)
{
    // The argument counts bytes, each written as two hex digits, which makes 32 characters.
    const std::string salt = RandomHex(16);
    EXPECT_EQ(salt.size(), 32u);
    EXPECT_EQ(LoginVerifier("abc", salt), LoginVerifier("abc", salt));
    EXPECT_NE(LoginVerifier("abc", salt), LoginVerifier("abd", salt));
    EXPECT_NE(LoginVerifier("abc", salt), LoginVerifier("abc", RandomHex(16)));
    EXPECT_TRUE(SameSecret("abc", "abc"));
    EXPECT_FALSE(SameSecret("abc", "abd"));
    // A secret that is only a prefix of the other must not match.
    EXPECT_FALSE(SameSecret("abc", "abcd"));
    EXPECT_FALSE(SameSecret("", "a"));
}

TEST(DevserverStore, FailedStatementRollsTheTransactionBack)
{
    Store store;
    std::string error;
    ASSERT_TRUE(store.Open(FreshDataFile("rollback"), error)) << error;
    {
        // The inner scope ends this transaction before the next one begins. The second insert
        // fails on the duplicate id, and Commit() must then refuse, taking the first, valid insert
        // back too.
        Store::Transaction transaction(store);
        store.AddFolder("1", "cipher");
        store.AddFolder("1", "again"); // the id is taken
        EXPECT_TRUE(store.Failed());
        EXPECT_FALSE(transaction.Commit());
    }
    // The earlier failure must not carry over: this transaction has to commit on the same store.
    Store::Transaction transaction(store);
    AccountRecord account;
    account.m_email = "a@example.com";
    const std::int64_t id = store.AddAccount(account);
    store.AddMember("1", id, "key", false, true);
    EXPECT_TRUE(store.Memberships(id).empty()); // the folder did not survive the rollback
    EXPECT_TRUE(transaction.Commit());
}
