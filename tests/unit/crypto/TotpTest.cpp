#include "crypto/Totp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// The 20-byte secret of the RFC test vectors.
const std::string RfcSecret = "12345678901234567890";
} // namespace

// RFC 4226, appendix D: the counters 0 to 9.
TEST(Totp, HotpMatchesTheRfcVectors)
{
    const char* const codes[] = {"755224", "287082", "359152", "969429", "338314",
                                 "254676", "287922", "162583", "399871", "520489"};
    for (std::uint64_t counter = 0; counter < 10; ++counter)
        EXPECT_EQ(Hotp(RfcSecret, counter), codes[counter]) << counter;
}

// RFC 6238, appendix B, SHA-1; the service uses the last six of the eight digits.
TEST(Totp, MatchesTheRfcVectors)
{
    const struct
    {
        std::int64_t m_time;
        const char* m_eight;
    } vectors[] = {{59, "94287082"},         {1111111109, "07081804"}, {1111111111, "14050471"},
                   {1234567890, "89005924"}, {2000000000, "69279037"}, {20000000000, "65353130"}};
    for (const auto& v : vectors)
    {
        EXPECT_EQ(TotpCode(RfcSecret, v.m_time, 8), v.m_eight) << v.m_time;
        EXPECT_EQ(TotpCode(RfcSecret, v.m_time), std::string(v.m_eight).substr(2)) << v.m_time;
    }
}

TEST(Totp, AcceptsOneStepOfDriftEachWay)
{
    const std::int64_t now = 1111111111; // 23 s into its step
    EXPECT_TRUE(VerifyTotp(RfcSecret, TotpCode(RfcSecret, now), now));
    EXPECT_TRUE(VerifyTotp(RfcSecret, TotpCode(RfcSecret, now - 30), now));
    EXPECT_TRUE(VerifyTotp(RfcSecret, TotpCode(RfcSecret, now + 30), now));
    EXPECT_FALSE(VerifyTotp(RfcSecret, TotpCode(RfcSecret, now - 60), now));
    EXPECT_FALSE(VerifyTotp(RfcSecret, TotpCode(RfcSecret, now + 60), now));
    EXPECT_FALSE(VerifyTotp(RfcSecret, "", now));
    EXPECT_FALSE(VerifyTotp(RfcSecret, TotpCode(RfcSecret, now, 8), now));
    EXPECT_FALSE(VerifyTotp("", TotpCode("", now), now)); // an account without a secret
}
