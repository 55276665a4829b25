#pragma once

#include <wx/string.h>

// Where the program keeps its files on Linux. Folders are returned without a trailing separator.
namespace UserDirs
{
// The user's temporary directory: the first non-empty of TMPDIR, TMP and TEMP as given; when that
// folder is shared (sticky, writable by others, or not ours, like /tmp) its private sub-folder
// "brimel-UID" (mode 0700, owner checked). Otherwise, or when that sub-folder is not ours, a private
// per-user folder ($XDG_CACHE_HOME/brimel, mode 0700); "." when even that cannot be made.
wxString TempDir();

// True when other users may create or replace names in the folder.
bool IsSharedFolder(const wxString& path);

// Creates the folder with mode 0700, or finds it; true only when it is a real folder (not a link)
// owned by this user with no access for anyone else.
bool MakeOwnFolder(const wxString& path);

// $XDG_DATA_HOME, default ~/.local/share (local application data).
wxString DataHome();

// $XDG_CONFIG_HOME, default ~/.config.
wxString ConfigHome();

// $XDG_CACHE_HOME, default ~/.cache.
wxString CacheHome();

// The user's documents folder.
wxString DocumentsDir();

// Creates the folder and its missing parents; a folder made here gets mode 0700.
bool MakePrivateDir(const wxString& path);
} // namespace UserDirs
