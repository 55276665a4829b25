#include "platform/UserDirs.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <cerrno>
#include <sys/stat.h>

namespace
{
wxString EnvironmentValue(const char* name)
{
    wxString value;
    if (!wxGetEnv(name, &value))
        return wxString();
    return value;
}

wxString HomeDir()
{
    wxString home = EnvironmentValue("HOME");
    return home.empty() ? wxGetHomeDir() : home;
}

wxString XdgDir(const char* variable, const wxString& fallbackBelowHome)
{
    wxString value = EnvironmentValue(variable);
    // The base directory specification ignores relative paths.
    if (!value.empty() && value.StartsWith("/"))
        return value;
    return HomeDir() + "/" + fallbackBelowHome;
}
} // namespace

namespace UserDirs
{
wxString TempDir()
{
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
    {
        wxString value = EnvironmentValue(name);
        if (!value.empty())
            return value;
    }
    wxString own = CacheHome() + "/brimel";
    if (MakePrivateDir(own))
        return own;
    return ".";
}

wxString DataHome()
{
    return XdgDir("XDG_DATA_HOME", ".local/share");
}

wxString ConfigHome()
{
    return XdgDir("XDG_CONFIG_HOME", ".config");
}

wxString CacheHome()
{
    return XdgDir("XDG_CACHE_HOME", ".cache");
}

wxString DocumentsDir()
{
    return wxStandardPaths::Get().GetDocumentsDir();
}

bool MakePrivateDir(const wxString& path)
{
    if (path.empty())
        return false;
    if (wxFileName::DirExists(path))
        return true;
    wxString trimmed = path;
    while (trimmed.length() > 1 && trimmed.EndsWith("/"))
        trimmed.RemoveLast();
    wxString parent = trimmed.BeforeLast('/');
    if (!parent.empty() && !wxFileName::DirExists(parent) && !MakePrivateDir(parent))
        return false;
    if (::mkdir(trimmed.utf8_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return wxFileName::DirExists(trimmed);
}
} // namespace UserDirs
