#pragma once

#include <wx/colour.h>

// The colours of the main window's lists: alternating stripes, the hover highlight and the text of
// the built-in group rows.
namespace Colours
{
enum class ListKind
{
    Groups,
    Sites,
    Details,
};

const wxColour& Stripe(ListKind list, long row);
const wxColour& Hover(ListKind list);
const wxColour& BuiltinGroupText();
} // namespace Colours
