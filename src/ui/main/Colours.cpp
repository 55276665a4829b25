/*
 * Picks the colours of list rows and group texts; the references returned point to function-local
 * statics, built on first use and alive until the program ends, so callers may keep them.
 */
#include "ui/main/Colours.h"

namespace Colours
{
namespace
{
// A list's colours: its odd stripe and its hover highlight.
struct ListColours
{
    wxColour odd;
    wxColour hover;
};

const ListColours& ColoursOf(ListKind list)
{
    static const ListColours groups{wxColour("#f2fff0"), wxColour("#dcffd6")};
    static const ListColours sites{wxColour("#f2f2f2"), wxColour("#cecef7")};
    static const ListColours details{wxColour("#fcf2f2"), wxColour("#f7dede")};
    switch (list)
    {
    case ListKind::Groups:
        return groups;
    case ListKind::Sites:
        return sites;
    case ListKind::Details:
        break;
    }
    return details;
}
} // namespace

const wxColour& Stripe(ListKind list, long row)
{
    static const wxColour even("#ffffff");
    // Rows 0, 2 and 4 are white, rows 1, 3 and 5 take the list's own odd colour.
    return row % 2 == 0 ? even : ColoursOf(list).odd;
}

const wxColour& Hover(ListKind list)
{
    return ColoursOf(list).hover;
}

const wxColour& BuiltinGroupText()
{
    static const wxColour blue("#0000FF");
    return blue;
}
} // namespace Colours
