#include "crypto/RandomSource.h"

#include <gtest/gtest.h>

#include <set>

// Enough draws to empty and refill the pool of 1000 numbers several times.
TEST(RandomSourceTest, NumbersAreNonNegativeAndVaried)
{
    std::set<std::int32_t> seen;
    for (int i = 0; i < 3500; ++i)
    {
        const std::int32_t number = RandomInt();
        ASSERT_GE(number, 0);
        seen.insert(number);
    }
    EXPECT_GT(seen.size(), 3400u);
}

TEST(RandomSourceTest, InitialisationVectorsDiffer)
{
    const auto first = MakeIv();
    const auto second = MakeIv();
    EXPECT_EQ(first.size(), 16u);
    EXPECT_NE(first, second);
}
