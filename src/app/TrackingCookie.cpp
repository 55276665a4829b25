/*
 * Keeps a small text file of the form "identifier=runs" and adds one to its run count on each call
 * that can read and parse it. TrackingCookie creates the file when it is missing, reads it back,
 * publishes both parts through the shared properties and rewrites the file. Failures are reported
 * through Error and leave the properties at whatever had been set by then.
 */
#include "app/TrackingCookie.h"

#include "app/Diagnostics.h"
#include "app/PropertyStore.h"
#include "platform/UserDirs.h"

#include <wx/filename.h>
#include <wx/time.h>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A non-negative 32-bit number from the system's secure generator.
long RandomNonNegative()
{
    std::uint32_t value = 0;
    // A failed or short getrandom falls back to the low 32 bits of the clock's milliseconds, so an
    // identifier is still made.
    if (::getrandom(&value, sizeof(value), 0) != static_cast<ssize_t>(sizeof(value)))
        value = static_cast<std::uint32_t>(wxGetLocalTimeMillis().GetLo());
    // Clearing the top bit keeps the result within 0 to 2147483647: 0xFFFFFFFF becomes 2147483647.
    return static_cast<long>(value & 0x7FFFFFFFu);
}

long LocalSeconds()
{
    long long seconds = wxGetLocalTimeMillis().GetValue() / 1000;
    if (seconds > std::numeric_limits<std::int32_t>::max() ||
        seconds < std::numeric_limits<std::int32_t>::min())
        return -1;
    return static_cast<long>(seconds);
}

// Joins seconds and random number as in "1700000000_42". Neither part can hold "=", so the first
// "=" in the file is the separator.
wxString NewIdentifier()
{
    return wxString::Format("%ld_%ld", LocalSeconds(), RandomNonNegative());
}

// Writes the whole file mode 0600 through a fresh temporary sibling renamed into place, so that a
// failed write keeps the previous file and a link at the file's name is replaced, not followed.
bool WriteWholeFile(const wxString& path, const std::string& bytes)
{
    std::string temporary = path.utf8_string() + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // The calls stand before "&& written" so that fsync and close run even after a failed write
    // and the descriptor is released.
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), path.utf8_str()) != 0)
    {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// The whole file; false when it cannot be read or is empty.
bool ReadWholeFile(const wxString& path, std::string& bytes)
{
    int fd = ::open(path.utf8_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bytes.clear();
    char chunk[4096];
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof(chunk))) > 0)
        bytes.append(chunk, static_cast<std::size_t>(got));
    ::close(fd);
    // got is 0 at the end of the file and -1 on a read error, so a partly read file is refused.
    return got == 0 && !bytes.empty();
}

// A run count as the file holds it: decimal digits only, small enough to count one more run.
bool ParseRuns(const wxString& text, long& runs)
{
    if (text.empty() || text.length() > 10)
        return false;
    for (wxUniChar c : text)
        if (c < '0' || c > '9')
            return false;
    unsigned long value = 0;
    // 2147483646 is accepted and 2147483647 refused, which leaves room for the caller's increment.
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
    // Reset first, so that an early return does not leave the values of a previous call.
    Properties().SetString("trackingcookie", wxString());
    Properties().SetLong("trackingruns", 0);
    const wxString path = TrackingCookiePath(fileName);

    if (!wxFileName::FileExists(path) && !WriteWholeFile(path, (NewIdentifier() + "=0").utf8_string()))
        Error(false, wxString::Format("Could not create cookie file filename=%s", path));

    std::string bytes;
    if (!ReadWholeFile(path, bytes))
    {
        Error(false, wxString::Format("Could not read cookie file filename=%s", path));
        return;
    }
    const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    const wxString identifier = text.BeforeFirst('=');
    // BeforeFirst yields the whole text when there is no "=", so such a file still gives an
    // identifier, while its empty count fails in ParseRuns.
    const wxString countText = text.Find('=') == wxNOT_FOUND ? wxString() : text.AfterFirst('=');
    Properties().SetString("trackingcookie", identifier);

    long runs = 0;
    if (!ParseRuns(countText, runs))
    {
        Error(false, wxString::Format("Could not convert cookie numruns value filename=%s", path));
        return;
    }
    // A file holding "abc=4" sets the property to 5 and is rewritten as "abc=5"; a newly created
    // one counts 1.
    ++runs;
    Properties().SetLong("trackingruns", runs);
    if (!WriteWholeFile(path, wxString::Format("%s=%ld", identifier, runs).utf8_string()))
        Error(false, wxString::Format("Could not rewrite cookie file filename=%s", path));
}
