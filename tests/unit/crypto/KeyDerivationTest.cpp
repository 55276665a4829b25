#include "CryptoTestSupport.h"

#include "crypto/KeyDerivation.h"
#include "crypto/Pbkdf2.h"
#include "crypto/Sha256Blocks.h"

#include <climits>

#include <cryptopp/pwdbased.h>
#include <cryptopp/sha.h>

using namespace CryptoTest;

namespace
{
// Every test runs on the portable SHA-256 and on the processor's SHA instructions.
class KeyDerivationTest : public OnPath<CryptoFixture>
{
};

std::string Pbkdf2(const std::string& secret, const std::string& salt, std::uint32_t rounds,
                   std::size_t length)
{
    std::string out(length, '\0');
    Pbkdf2HmacSha256(reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                     reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), rounds,
                     reinterpret_cast<unsigned char*>(out.data()), out.size());
    return out;
}

std::string LibraryPbkdf2(const std::string& secret, const std::string& salt, unsigned int rounds,
                          std::size_t length)
{
    std::string out(length, '\0');
    CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256>().DeriveKey(
        reinterpret_cast<CryptoPP::byte*>(out.data()), out.size(), 0,
        reinterpret_cast<const CryptoPP::byte*>(secret.data()), secret.size(),
        reinterpret_cast<const CryptoPP::byte*>(salt.data()), salt.size(), rounds, 0.0);
    return out;
}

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
TEST_P(KeyDerivationTest, MatchesAnIndependentImplementation)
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
TEST_P(KeyDerivationTest, LoginHashIsOnePbkdf2RoundForEveryCountButOne)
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

TEST_P(KeyDerivationTest, SingleRoundSchemeNormalisesTheAddressAndIgnoresTheKeyArgument)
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

TEST_P(KeyDerivationTest, OutputsAreAlways64LowerCaseHexDigits)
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
TEST_P(KeyDerivationTest, CountBelowOneIsReportedAndDerivedWithOneRound)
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

// RFC 7914 section 11: the two PBKDF2-HMAC-SHA256 vectors, 64 bytes (two output blocks) each.
TEST_P(KeyDerivationTest, Rfc7914Vectors)
{
    EXPECT_EQ(ToHex(Pbkdf2("passwd", "salt", 1, 64)),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    EXPECT_EQ(ToHex(Pbkdf2("Password", "NaCl", 80000, 64)),
              "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
              "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
}

// Against the crypto library: secrets around the HMAC block size (hashed above 64 bytes), salts around
// the padding boundaries of the first inner block, several rounds, lengths that end inside a block.
TEST_P(KeyDerivationTest, AgreesWithTheCryptoLibraryAtTheBoundaries)
{
    for (std::size_t secretLength : {0u, 1u, 32u, 63u, 64u, 65u, 200u})
    {
        for (std::size_t saltLength : {0u, 1u, 51u, 52u, 55u, 56u, 60u, 64u, 119u, 120u, 300u})
        {
            std::string secret(secretLength, '\0'), salt(saltLength, '\0');
            for (std::size_t i = 0; i < secretLength; ++i)
                secret[i] = static_cast<char>(i * 7 + 1);
            for (std::size_t i = 0; i < saltLength; ++i)
                salt[i] = static_cast<char>(i * 13 + 5);
            for (std::uint32_t rounds : {1u, 2u, 3u, 17u})
                for (std::size_t length : {32u, 20u, 33u, 96u})
                    EXPECT_EQ(ToHex(Pbkdf2(secret, salt, rounds, length)),
                              ToHex(LibraryPbkdf2(secret, salt, rounds, length)))
                        << secretLength << " " << saltLength << " " << rounds << " " << length;
        }
    }
    // 0 rounds is taken as 1.
    EXPECT_EQ(Pbkdf2("passwd", "salt", 0, 32), Pbkdf2("passwd", "salt", 1, 32));
}

// FIPS 180-2 appendix B.1: "abc" in one padded block, on both compression functions.
TEST(Sha256BlocksTest, OneBlockOfAbc)
{
    unsigned char block[64] = {'a', 'b', 'c', 0x80};
    block[63] = 24;
    const std::uint32_t expected[8] = {0xba7816bf, 0x8f01cfea, 0x414140de, 0x5dae2223,
                                       0xb00361a3, 0x96177a9c, 0xb410ff61, 0xf20015ad};
    std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::uint32_t other[8];
    std::copy(state, state + 8, other);
    Sha256CompressPortable(state, block);
    EXPECT_TRUE(std::equal(state, state + 8, expected));
    if (!ProcessorHasShaInstructions())
        GTEST_SKIP() << "no SHA instructions";
    Sha256CompressInstructions(other, block);
    EXPECT_TRUE(std::equal(other, other + 8, expected));
}

// Where the processor has SHA instructions they are in use unless turned off.
TEST(Pbkdf2PathTest, InstructionsAreUsedWhereThereAreAny)
{
    EXPECT_EQ(ShaInstructionsInUse(), ShaInstructionsAvailable());
    UseShaInstructions(false);
    EXPECT_FALSE(ShaInstructionsInUse());
    UseShaInstructions(true);
    EXPECT_EQ(ShaInstructionsInUse(), ShaInstructionsAvailable());
}

TEST(IterationCountTest, StartsAt500AndKeepsWhatIsSet)
{
    EXPECT_EQ(IterationCount(), 500);
    SetIterationCount(100100);
    EXPECT_EQ(IterationCount(), 100100);
    SetIterationCount(500);
}

TEST_P(KeyDerivationTest, NormaliseEmailLowersAndRemovesBlanksOnly)
{
    EXPECT_EQ(NormaliseEmail(" John.Doe @Example.COM "), "john.doe@example.com");
    EXPECT_EQ(NormaliseEmail("a\tb@c"), "a\tb@c");
    EXPECT_EQ(NormaliseEmail(NormaliseEmail("A B@C")), "ab@c");
}

INSTANTIATE_BOTH_PATHS(KeyDerivationTest);
