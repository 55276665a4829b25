#pragma once

#include "session/OfflineCopy.h"
#include "vault/Vault.h"

#include <array>
#include <string>

#include <wx/string.h>

// What the write loop writes and the crash test expects to find: two vaults for the exports, two
// service replies for the offline copies, one key.
namespace WriteLoop
{
inline constexpr long Iterations = 500;
inline const wxString Email = "user@example.com";

struct Data
{
    std::array<Vault, 2> vaults;
};
Data Make();

wxString KeyText();
wxString ExportPath(const wxString& folder, const std::string& kind);
// The service reply of offline copy `which` (0 or 1).
std::string Reply(std::size_t which);
OfflineCopy::NewCopy Copy(std::size_t which);
} // namespace WriteLoop
