#include "support/TestHome.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace
{
wxString& RootPath()
{
    static wxString root;
    return root;
}
} // namespace

namespace TestHome
{
void Enter()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/brimel-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create the private test home");
    RootPath() = wxString::FromUTF8(pattern.c_str());
    const wxString root = RootPath();
    for (const char* sub : {"/home", "/home/.local/share", "/home/.config", "/home/.cache", "/tmp"})
        wxFileName::Mkdir(root + sub, 0700, wxPATH_MKDIR_FULL);
    wxSetEnv("HOME", root + "/home");
    wxSetEnv("XDG_DATA_HOME", root + "/home/.local/share");
    wxSetEnv("XDG_CONFIG_HOME", root + "/home/.config");
    wxSetEnv("XDG_CACHE_HOME", root + "/home/.cache");
    wxSetEnv("TMPDIR", root + "/tmp");
    wxUnsetEnv("TMP");
    wxUnsetEnv("TEMP");
    wxUnsetEnv("KORVATIN_URLPREFIX2");
    // The protection secret stays in the private home's key file: no test reaches the keyring of the
    // person running it. The keyring tests switch this back on, on a private bus of their own.
    wxSetEnv("BRIMEL_KEYRING", "off");
}

wxString Root()
{
    return RootPath();
}

wxString NewFolder(const wxString& name)
{
    static std::atomic<int> counter{0};
    wxString path = wxString::Format("%s/%s-%d", RootPath(), name, counter++);
    wxFileName::Mkdir(path, 0700, wxPATH_MKDIR_FULL);
    return path;
}
} // namespace TestHome
