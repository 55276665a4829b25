/*
 * Makes the icon from XPM data compiled into the program, so no image file is read at run time.
 */
#include "ui/app/AppIcon.h"

#include "ICON_FRAME.xpm"

wxIcon IconFrame()
{
    return wxIcon(ICON_FRAME_xpm);
}
