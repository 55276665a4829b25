#pragma once

#include <wx/string.h>

// Gives the installation a lasting identifier and counts the program's runs in a one-line file
// "<identifier>=<runs>" in the user's temporary directory. Publishes the properties
// "trackingcookie" (the identifier) and "trackingruns" (the runs, this one included). Failures are
// reported and leave the properties at what was read so far.
void TrackingCookie(const wxString& fileName);

// The cookie file's path: the user's temporary directory and `fileName`.
wxString TrackingCookiePath(const wxString& fileName);
