// The strength estimate comes from zxcvbn: known-weak passwords score low, long random ones high.
#include "vault/PasswordStrength.h"

#include <gtest/gtest.h>

namespace
{
TEST(PasswordStrength, ScoresFollowTheEstimatorsGuesses)
{
    struct Case
    {
        const char* password;
        // Both ends are included, so equal ends such as 4, 4 demand that exact score.
        int lowest, highest; // the score range expected
    };
    const Case cases[] = {
        {"", 0, 0},
        {"password", 0, 0},
        {"123456", 0, 0},
        {"qwertyuiop", 0, 1},
        {"Summer2026", 0, 2},
        {"correct horse battery staple", 3, 4},
        {"k#9Vq2!mZ7@rT4wL$8xP", 4, 4},
    };
    for (const Case& c : cases)
    {
        const PasswordStrength strength = EstimateStrength(c.password);
        EXPECT_GE(strength.score, c.lowest) << c.password << " bits " << strength.bits;
        EXPECT_LE(strength.score, c.highest) << c.password << " bits " << strength.bits;
        // Ties IsWeak to the score for each password: 0 and 1 count as weak, 2 and above do not.
        EXPECT_EQ(IsWeak(strength), strength.score <= 1);
    }
    // Only the order of the two bit counts is checked, not their values, which belong to the
    // estimator.
    EXPECT_LT(EstimateStrength("password").bits, EstimateStrength("k#9Vq2!mZ7@rT4wL$8xP").bits);
}

TEST(PasswordStrength, EachScoreHasItsWord)
{
    EXPECT_EQ(StrengthWord(0), "Poor");
    EXPECT_EQ(StrengthWord(1), "Weak");
    // Scores 2 and 3 share a word, so the word alone does not give back the score.
    EXPECT_EQ(StrengthWord(2), "Good");
    EXPECT_EQ(StrengthWord(3), "Good");
    EXPECT_EQ(StrengthWord(4), "Excellent");
}
} // namespace
