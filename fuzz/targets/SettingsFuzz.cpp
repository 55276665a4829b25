#include "FuzzTarget.h"

#include "session/SettingsStore.h"

#include <cstdio>
#include <cstdlib>

// The settings file's text after unprotection. Whatever it holds, the records read from it are
// written and read back unchanged.
BRIMEL_FUZZ_TARGET(settings)
{
    const SettingsStore::Map settings = ParseSettings(wxString::FromUTF8(input.data(), input.size()));
    if (ParseSettings(FormatSettings(settings)) != settings)
    {
        std::fprintf(stderr, "settings do not read back as written\n");
        std::abort();
    }
}
