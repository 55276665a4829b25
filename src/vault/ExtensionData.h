#pragma once

#include <string_view>
#include <vector>

#include <wx/string.h>

// The browser extension's files on this computer: its data folder ($XDG_DATA_HOME/Korvatin/), the
// data files it keeps there and its installation identifier.

// Fills `folder` with the extension's data folder, with a trailing "/", creating it (mode 0700) when
// missing, and returns true. When it cannot be made, fills `folder` with the user's temporary
// directory and returns false.
bool GetDataFolder(wxString& folder);

// True for a file name ending in "_kvs.act.xml" or "_kvs.act.sxml" (letter case counts).
bool IsAccountFileName(const wxString& name);

// The full paths of the data folder's files (hidden ones too, sub-folders not searched) that
// IsAccountFileName accepts, in listing order. Empty when there is no folder or it cannot be listed
// (reported).
std::vector<wxString> GetLocalAccountFiles();

// The first line of a text (up to its first line end), decoded by its byte-order mark (UTF-8,
// UTF-16 or UTF-32, either byte order), as UTF-8 when it has none. Text that does not decode gives
// the empty text.
wxString FirstLineOf(std::string_view bytes);

// The first line of "kv.uid" in the data folder, or the empty text when there is none.
wxString GetInstallationId();
