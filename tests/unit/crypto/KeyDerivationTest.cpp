#include "CryptoTestSupport.h"

#include "crypto/KeyDerivation.h"

#include <climits>

using namespace CryptoTest;

namespace
{
class KeyDerivationTest : public CryptoFixture
{
};

bool IsKeyText(const wxString& text)
{
    if (text.length() != 64)
        return false;
    for (wxUniChar c : text)
    {
        if (!wxString("0123456789abcdef").Contains(wxString(c)))
            return false;
    }
    return true;
}
} // namespace

// Key texts and login hashes computed with Python's hashlib: PBKDF2 with 500, 5000 and 2 rounds, and
// the single-round scheme, with non-ASCII, empty and unnormalised inputs.
TEST_F(KeyDerivationTest, MatchesAnIndependentImplementation)
{
    const std::vector<FixtureRow> rows = FixtureRows("key_derivation.tsv");
    ASSERT_EQ(rows.size(), 10u);
    for (const auto& [line, f] : rows)
    {
        ASSERT_EQ(f.size(), 5u);
        SetIterationCount(std::stoi(f[0]));
        const wxString email = wxString::FromUTF8(f[1]);
        const wxString password = wxString::FromUTF8(f[2]);
        EXPECT_EQ(DeriveKeyHex(email, password), f[3]) << line;
        EXPECT_EQ(DeriveLoginHash(email, wxString(f[3]), password), f[4]) << line;
    }
    EXPECT_EQ(ReportCount(), 0u);
}

// RFC 7914 section 11, first vector (P "passwd", S "salt", one round): the login hash is one PBKDF2
// round with the key bytes as secret and the password as salt, whatever the count and the address.
TEST_F(KeyDerivationTest, LoginHashIsOnePbkdf2RoundForEveryCountButOne)
{
    const wxString passwdAsKeyText = "706173737764";
    const char* expected = "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc";
    for (std::int32_t count : {500, 2, 100000})
    {
        SetIterationCount(count);
        EXPECT_EQ(DeriveLoginHash("someone@example.com", passwdAsKeyText, "salt"), expected) << count;
        EXPECT_EQ(DeriveLoginHash("other@example.com", passwdAsKeyText, "salt"), expected) << count;
    }
}

TEST_F(KeyDerivationTest, SingleRoundSchemeNormalisesTheAddressAndIgnoresTheKeyArgument)
{
    SetIterationCount(1);
    const wxString key = DeriveKeyHex("user@example.com", "pw");
    EXPECT_EQ(DeriveKeyHex("USER@Example.com", "pw"), key);
    EXPECT_EQ(DeriveKeyHex(" user @ example.com ", "pw"), key);
    EXPECT_NE(DeriveKeyHex("user@example.com\t", "pw"), key); // only blanks are removed
    EXPECT_EQ(DeriveLoginHash("user@example.com", key, "pw"),
              DeriveLoginHash("User@example.com", "junk", "pw"));

    SetIterationCount(500);
    EXPECT_NE(DeriveKeyHex("USER@Example.com", "pw"), DeriveKeyHex("user@example.com", "pw"));
}

TEST_F(KeyDerivationTest, OutputsAreAlways64LowerCaseHexDigits)
{
    for (std::int32_t count : {1, 2, 500})
    {
        SetIterationCount(count);
        for (const wxString& password :
             {wxString(), wxString("x"), wxString::FromUTF8("密码 ✓ \xf0\x9f\x94\x91")})
        {
            const wxString key = DeriveKeyHex("a@b.c", password);
            EXPECT_TRUE(IsKeyText(key)) << key;
            EXPECT_TRUE(IsKeyText(DeriveLoginHash("a@b.c", key, password)));
        }
    }
}

// Counts below 1 come only from a broken reply or file, which their readers refuse; here they must
// neither hang (a negative count read as about 4 billion rounds) nor crash.
TEST_F(KeyDerivationTest, CountBelowOneIsReportedAndDerivedWithOneRound)
{
    const char* oneRound = "c47a8908a8c88b4bee65b9c3d5c816468cecb364337369c3e8dfa98b88687795"; // hashlib
    for (std::int32_t count : {0, -1, -500, INT32_MIN})
    {
        SetUp();
        SetIterationCount(count);
        EXPECT_EQ(DeriveKeyHex("user@example.com", "hunter2"), oneRound) << count;
        EXPECT_TRUE(Reported(wxString::Format("DeriveKeyHex() invalid iteration count=%d", count))) << count;
        EXPECT_TRUE(IsKeyText(DeriveLoginHash("user@example.com", oneRound, "hunter2")));
    }
}

TEST(IterationCountTest, StartsAt500AndKeepsWhatIsSet)
{
    EXPECT_EQ(IterationCount(), 500);
    SetIterationCount(100100);
    EXPECT_EQ(IterationCount(), 100100);
    SetIterationCount(500);
}

TEST_F(KeyDerivationTest, NormaliseEmailLowersAndRemovesBlanksOnly)
{
    EXPECT_EQ(NormaliseEmail(" John.Doe @Example.COM "), "john.doe@example.com");
    EXPECT_EQ(NormaliseEmail("a\tb@c"), "a\tb@c");
    EXPECT_EQ(NormaliseEmail(NormaliseEmail("A B@C")), "ab@c");
}
