#pragma once

#include <wx/string.h>

// Where the program keeps its files on Linux. Folders are returned without a trailing separator.
namespace UserDirs
{
// The user's temporary directory: the first non-empty of TMPDIR, TMP and TEMP as given; otherwise a
// private per-user folder ($XDG_CACHE_HOME/brimel, mode 0700), never the shared /tmp; "." when even
// that cannot be made.
wxString TempDir();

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
