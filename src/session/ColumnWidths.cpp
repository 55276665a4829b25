/*
 * Finds the column under a point and shares out a list's spare width, with plain arithmetic on
 * vectors indexed by column.
 */
#include "session/ColumnWidths.h"

#include <cstddef>

int ColumnAtX(const std::vector<int>& widths, int x, int scrolled)
{
    const long position = static_cast<long>(x) + scrolled;
    long left = 0;
    for (std::size_t column = 0; column < widths.size(); ++column)
    {
        // The right edge belongs to the next column: with widths 50 and 30, x 30 scrolled by 20 is
        // position 50, column 1.
        if (position >= left && position < left + widths[column])
            return static_cast<int>(column);
        left += widths[column];
    }
    return -1;
}

std::vector<int> FitColumnWidths(const std::vector<int>& base, const std::vector<int>& current,
                                 const std::vector<bool>& growing, const std::vector<bool>& userSized,
                                 int available)
{
    std::vector<int> widths = current;
    std::vector<std::size_t> growers;
    long used = 0;
    for (std::size_t column = 0; column < widths.size(); ++column)
    {
        // Columns beyond the end of a shorter vector count as not growing, so no index runs over.
        const bool grows = column < growing.size() && growing[column] &&
                           !(column < userSized.size() && userSized[column]) && column < base.size();
        if (grows)
        {
            growers.push_back(column);
            widths[column] = base[column];
        }
        used += widths[column];
    }
    const long spare = static_cast<long>(available) - used;
    // Without spare width the growers stay at their base, and the total may exceed `available`.
    if (growers.empty() || spare <= 0)
        return widths;
    const long share = spare / static_cast<long>(growers.size());
    // The first growers take the leftover pixels: 11 spare over three columns gives 4, 4 and 3.
    long rest = spare % static_cast<long>(growers.size());
    for (std::size_t column : growers)
    {
        widths[column] += static_cast<int>(share + (rest > 0 ? 1 : 0));
        if (rest > 0)
            --rest;
    }
    return widths;
}
