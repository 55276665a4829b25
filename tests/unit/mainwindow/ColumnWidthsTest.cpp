#include "session/ColumnWidths.h"

#include <gtest/gtest.h>

namespace
{
TEST(ListLayout, ColumnUnderThePointerFollowsTheSidewaysScroll)
{
    const std::vector<int> widths = {130, 130, 100, 100, 150, 110};
    struct Case
    {
        int x;
        int scrolled;
        int column;
    } cases[] = {{0, 0, 0},   {129, 0, 0},  {130, 0, 1}, {10, 300, 2},   {10, 400, 3},
                 {719, 0, 5}, {720, 0, -1}, {-1, 0, -1}, {200, 600, -1}, {0, 719, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(ColumnAtX(widths, c.x, c.scrolled), c.column) << c.x << "+" << c.scrolled;
}

TEST(ListLayout, SpareWidthGoesToTheGrowingColumnsTheUserDidNotSize)
{
    const std::vector<int> base = {130, 130, 100, 100, 150, 110};
    const std::vector<bool> growing = {false, true, false, false, true, false};
    const std::vector<bool> none(6, false);
    // A wide list: 1200 - 720 = 480 spare pixels, half each to Name and URL.
    EXPECT_EQ(FitColumnWidths(base, base, growing, none, 1200),
              (std::vector<int>{130, 370, 100, 100, 390, 110}));
    // An odd spare pixel goes to the first grower; a narrow list keeps the base widths.
    EXPECT_EQ(FitColumnWidths(base, base, growing, none, 721),
              (std::vector<int>{130, 131, 100, 100, 150, 110}));
    EXPECT_EQ(FitColumnWidths(base, base, growing, none, 500), base);
    // Grown widths shrink back to the base when the list narrows.
    EXPECT_EQ(FitColumnWidths(base, {130, 370, 100, 100, 390, 110}, growing, none, 720), base);
    // The user sized Name and Group: both keep their widths, URL takes all the spare width.
    const std::vector<bool> sized = {true, true, false, false, false, false};
    EXPECT_EQ(FitColumnWidths(base, {200, 90, 100, 100, 390, 110}, growing, sized, 1200),
              (std::vector<int>{200, 90, 100, 100, 600, 110}));
    // Everything the user sized: nothing changes.
    const std::vector<int> own = {50, 60, 70, 80, 90, 100};
    EXPECT_EQ(FitColumnWidths(base, own, growing, std::vector<bool>(6, true), 1600), own);
}
} // namespace
