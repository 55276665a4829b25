/*
 * Collects a key's values from the environment and two ini files, strongest source first, and
 * leaves the choice to the caller.
 */
#include "platform/ConfigValue.h"

#include "platform/UserDirs.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

namespace
{
bool ReadIniValue(const wxString& path, const wxString& key, wxString& value)
{
    // An empty path switches that file off, just as an empty prefix does for the environment.
    if (path.empty() || !wxFileName::FileExists(path))
        return false;
    wxLogNull quiet; // an unreadable file is skipped, not reported to the user
    wxFileInputStream stream(path);
    if (!stream.IsOk())
        return false;
    wxFileConfig config(stream, wxConvUTF8);
    // Keeps text such as $HOME in a value as written instead of expanding it.
    config.SetExpandEnvVars(false);
    return config.Read(key, &value);
}
} // namespace

namespace ConfigValue
{
Sources DefaultSources()
{
    Sources sources;
    sources.environmentPrefix = "KORVATIN_";
    sources.userFile = UserDirs::ConfigHome() + "/brimel/brimel.ini";
    sources.systemFile = "/etc/xdg/brimel/brimel.ini";
    return sources;
}

std::vector<wxString> Read(const wxString& key, const Sources& sources)
{
    std::vector<wxString> values;
    wxString value;
    if (!sources.environmentPrefix.empty() && wxGetEnv(sources.environmentPrefix + key.Upper(), &value) &&
        !value.empty())
        values.push_back(value);
    // A key set in the environment and the system file but not in the user file gives two values,
    // the environment's first.
    for (const wxString& file : {sources.userFile, sources.systemFile})
    {
        value.clear();
        if (ReadIniValue(file, key, value) && !value.empty())
            values.push_back(value);
    }
    return values;
}
} // namespace ConfigValue
