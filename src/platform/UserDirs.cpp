#include "platform/UserDirs.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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
        if (value.empty())
            continue;
        if (!IsSharedFolder(value))
            return value;
        // Other users can create and replace names in a shared folder: our files go into a private
        // folder of ours inside it, or when that is taken, into the cache folder.
        const wxString mine = value + wxString::Format("/brimel-%lu", static_cast<unsigned long>(::getuid()));
        if (MakeOwnFolder(mine))
            return mine;
        break;
    }
    wxString own = CacheHome() + "/brimel";
    if (MakePrivateDir(own))
        return own;
    return ".";
}

bool IsSharedFolder(const wxString& path)
{
    struct stat status
    {
    };
    if (::stat(path.utf8_str(), &status) != 0)
        return false; // nothing there yet: the files will fail to be written, not be exposed
    return (status.st_mode & S_ISVTX) != 0 || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 ||
           status.st_uid != ::getuid();
}

bool MakeOwnFolder(const wxString& path)
{
    const std::string name = path.utf8_string();
    if (::mkdir(name.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // Made now or found: it is ours only when it is a real folder of this user that nobody else
    // may enter, never a link someone left in its place.
    struct stat status
    {
    };
    return ::lstat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
           (status.st_mode & 077) == 0;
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
