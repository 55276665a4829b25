#pragma once

#include <vector>

// Where the columns of a list lie and how wide they are, in pixels; the widths and growth come from
// the list's columns (session/ListColumns.h).

// The column under `x` (pixels from the left of the visible part of a list) when the list is
// scrolled `scrolled` pixels sideways; -1 outside the columns.
int ColumnAtX(const std::vector<int>& widths, int x, int scrolled);

// Column widths for a list `available` pixels wide: columns the user sized and columns that do not
// grow keep their `current` width; the spare width goes in equal parts to the `growing` columns
// the user has not sized, which never get narrower than their `base` width.
std::vector<int> FitColumnWidths(const std::vector<int>& base, const std::vector<int>& current,
                                 const std::vector<bool>& growing, const std::vector<bool>& userSized,
                                 int available);
