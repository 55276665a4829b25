#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

// The 16 x 16 images of the main window: the GTK theme's icon where a standard one exists, our own
// XPM art otherwise.
namespace Art
{
// A list image by name ("sortup", "sortdown", "all", "fav", "sec", "app", "gen", "nev", "log", "del",
// "ser"; "def_group", "def_site", "def_detail" for each list's default image); an invalid bitmap for
// an unknown name.
wxBitmap ListImage(const wxString& name);

// The icon of a menu command by its id (tools use the icon of their menu command).
wxBitmap CommandIcon(int id);
} // namespace Art
