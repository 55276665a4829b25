/*
 * Builds a display line from outside text, character by character in one pass.
 */
#include "ground/TextLine.h"

wxString OutsideTextLine(const wxString& text, std::size_t limit)
{
    wxString line;
    for (wxString::const_iterator ch = text.begin(); ch != text.end(); ++ch)
    {
        // Tested before appending: with limit 3, "abc" stays whole and "abcd" becomes "abc...".
        if (line.length() >= limit)
            return line + "...";
        const wxUniChar::value_type value = (*ch).GetValue();
        line += value < 0x20 || value == 0x7f ? wxUniChar('?') : *ch;
    }
    return line;
}
