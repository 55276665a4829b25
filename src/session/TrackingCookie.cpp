/*
 * Keeps an identifier and a run count in a small text file and adds one to the count at every
 * successful call. A missing file is created with a count of 0 and then read like an existing one,
 * so the first run is published as 1. The properties are reset at the start and filled as the
 * parts are read, which is why an early return leaves an empty identifier or a count of 0.
 */
#include "session/TrackingCookie.h"

#include "crypto/RandomSource.h"
#include "ground/Diagnostics.h"
#include "ground/FileHelpers.h"
#include "ground/PropertyStore.h"
#include "platform/UserDirs.h"

#include <wx/filename.h>
#include <wx/time.h>

#include <cstdint>
#include <limits>
#include <string>

namespace
{
long LocalSeconds()
{
    long long seconds = wxGetLocalTimeMillis().GetValue() / 1000;
    // A time beyond the signed 32-bit range, such as 2147483648, gives -1, so the identifier's
    // first number stays within that range.
    if (seconds > std::numeric_limits<std::int32_t>::max() ||
        seconds < std::numeric_limits<std::int32_t>::min())
        return -1;
    return static_cast<long>(seconds);
}

bool WriteText(const wxString& path, const wxString& text)
{
    const std::string bytes = text.utf8_string();
    return WriteBufferToFile(path, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

wxString NewIdentifier()
{
    return wxString::Format("%ld_%ld", LocalSeconds(), static_cast<long>(RandomInt()));
}

// A run count as the file holds it: decimal digits only, small enough to count one more run.
bool ParseRuns(const wxString& text, long& runs)
{
    // Ten digits are enough for 2147483646, the largest count accepted. The digit loop turns away
    // the signs and leading blanks that ToULong would take.
    if (text.empty() || text.length() > 10)
        return false;
    for (wxUniChar c : text)
        if (c < '0' || c > '9')
            return false;
    unsigned long value = 0;
    if (!text.ToULong(&value) || value >= static_cast<unsigned long>(std::numeric_limits<int>::max()))
        return false;
    runs = static_cast<long>(value);
    return true;
}
} // namespace

wxString TrackingCookiePath(const wxString& fileName)
{
    return UserDirs::TempDir() + "/" + fileName;
}

void TrackingCookie(const wxString& fileName)
{
    Properties().SetString("trackingcookie", wxString());
    Properties().SetLong("trackingruns", 0);
    const wxString path = TrackingCookiePath(fileName);

    if (!wxFileName::FileExists(path) && !WriteText(path, NewIdentifier() + "=0"))
        Error(false, wxString::Format("Could not create cookie file filename=%s", path));

    SecureBytes bytes;
    if (!ReadFileToBuffer(path, bytes))
    {
        Error(false, wxString::Format("Could not read cookie file filename=%s", path));
        return;
    }
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const wxString identifier = text.BeforeFirst('=');
    const wxString countText = text.Find('=') == wxNOT_FOUND ? wxString() : text.AfterFirst('=');
    Properties().SetString("trackingcookie", identifier);

    long runs = 0;
    // Returning before the rewrite leaves the file as it was, while the identifier published above
    // stays.
    if (!ParseRuns(countText, runs))
    {
        Error(false, wxString::Format("Could not convert cookie numruns value filename=%s", path));
        return;
    }
    ++runs;
    Properties().SetLong("trackingruns", runs);
    if (!WriteText(path, wxString::Format("%s=%ld", identifier, runs)))
        Error(false, wxString::Format("Could not rewrite cookie file filename=%s", path));
}
