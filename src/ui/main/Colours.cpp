#include "ui/main/Colours.h"

namespace Colours
{
const wxColour& Stripe(ListKind list, long row)
{
    static const wxColour even("#ffffff");
    static const wxColour oddGroups("#f2fff0");
    static const wxColour oddSites("#f2f2f2");
    static const wxColour oddDetails("#fcf2f2");
    if (row % 2 == 0)
        return even;
    switch (list)
    {
    case ListKind::Groups:
        return oddGroups;
    case ListKind::Sites:
        return oddSites;
    case ListKind::Details:
        break;
    }
    return oddDetails;
}

const wxColour& Hover(ListKind list)
{
    static const wxColour groups("#dcffd6");
    static const wxColour sites("#cecef7");
    static const wxColour details("#f7dede");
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

const wxColour& BuiltinGroupText()
{
    static const wxColour blue("#0000FF");
    return blue;
}
} // namespace Colours
