#pragma once

#include <vector>

#include <wx/string.h>

// Configuration values that a user or an administrator sets outside the program (the service base
// URL, the service domain). A value is looked up in three places, in this order: the environment
// variable KORVATIN_<KEY in upper case>, the user file $XDG_CONFIG_HOME/brimel/brimel.ini and the
// system file /etc/xdg/brimel/brimel.ini (key at the top level of the ini file).
namespace ConfigValue
{
struct Sources
{
    wxString environmentPrefix; // "KORVATIN_"
    wxString userFile;
    wxString systemFile;
};

// The three places above.
Sources DefaultSources();

// Every non-empty value of `key` in source order; a place without the key, or that cannot be read,
// is skipped. Callers take the first value they accept.
std::vector<wxString> Read(const wxString& key, const Sources& sources = DefaultSources());
} // namespace ConfigValue
