/*
 * Builds a one-line name for an operating system from raw facts. Describe matches a Windows
 * version record against known version numbers and adds the service pack, release or edition.
 * DescribeLinux picks the distribution out of os-release text and joins it with the kernel name
 * and the machine. A SystemDescription gathers those Linux facts in its constructor and registers
 * itself under a mutex; Current() reads the text through the registered pointer, and the
 * destructor withdraws it.
 */
#include "session/SystemDescription.h"

#include <wx/arrstr.h>
#include <wx/ffile.h>
#include <wx/log.h>

#include <iterator>
#include <mutex>
#include <sys/utsname.h>

namespace
{
// The first decimal number in the service-pack text; 0 when there is none.
unsigned ServicePackNumber(const wxString& text)
{
    unsigned number = 0;
    bool inNumber = false;
    for (wxUniChar c : text)
    {
        // The scan ends at the first character after a number that is not a digit, so "Service
        // Pack 2, v.2096" gives 2.
        if (c >= '0' && c <= '9')
        {
            number = number * 10 + static_cast<unsigned>(c.GetValue() - '0');
            inNumber = true;
        }
        else if (inNumber)
            break;
    }
    return number;
}

wxString ServicePackSuffix(const WindowsVersion& version)
{
    unsigned number = ServicePackNumber(version.servicePack);
    // A missing number and a written 0 both come back as 0, and neither gets a suffix.
    return number != 0 ? wxString::Format(" SP%u", number) : wxString();
}

wxString VistaEditionWords(unsigned type)
{
    // Gives the broad family that stands before the full name. Numbers without a word here, such
    // as 11 (Starter Edition), still get their name from VistaEditionName.
    switch (type)
    {
    case 2:
    case 3:
    case 5:
    case 19:
    case 26:
        return " Home";
    case 6:
    case 16:
        return " Business";
    case 4:
    case 10:
    case 14:
    case 15:
    case 27:
        return " Enterprise";
    case 1:
    case 28:
        return " Ultimate";
    default:
        return wxString();
    }
}

wxString VistaEditionName(unsigned type)
{
    // The position in the table is the edition number, so entries cannot be reordered or dropped.
    // Repeated names are separate numbers: 2 and 5 are both "Home Basic Edition".
    static const char* const names[] = {
        "An unknown product",
        "Ultimate Edition",
        "Home Basic Edition",
        "Home Premium Edition",
        "Enterprise Edition",
        "Home Basic Edition",
        "Business Edition",
        "Server Standard Edition (full installation)",
        "Server Datacenter Edition (full installation)",
        "Small Business Server",
        "Server Enterprise Edition (full installation)",
        "Starter Edition",
        "Server Datacenter Edition (core installation)",
        "Server Standard Edition (core installation)",
        "Server Enterprise Edition (core installation)",
        "Server Enterprise Edition for Itanium-based Systems",
        "Business Edition",
        "Web Server Edition",
        "Cluster Server Edition",
        "Home Server Edition",
        "Storage Server Express Edition",
        "Storage Server Standard Edition",
        "Storage Server Workgroup Edition",
        "Storage Server Enterprise Edition",
        "Server for Small Business Edition",
        "Small Business Server Premium Edition",
        "Home Premium Edition",
        "Enterprise Edition",
        "Ultimate Edition",
    };
    // The table covers 0 to 28. A larger number gives empty text, and the caller's result then
    // ends after the dash: "WindowsVista - ".
    return type < std::size(names) ? wxString(names[type]) : wxString();
}

// The release of a Windows 95 or 98 build: `later` above `laterBuild`, " SP1" from `firstPackBuild` on.
wxString ReleaseSuffix(unsigned build, unsigned laterBuild, const char* later, unsigned firstPackBuild)
{
    // The later release is tested first because its builds also pass the service-pack test. With
    // the Windows 98 limits, 2222 gives " SE", 2182 still gives " SP1" and 1998 gives nothing.
    if (build > laterBuild)
        return later;
    return build >= firstPackBuild ? " SP1" : "";
}

wxString DescribeWindowsFamily(const WindowsVersion& version)
{
    // Windows 9x puts its major and minor version in the high 16 bits: 0x040A08AE becomes 0x08AE,
    // which is 2222. Unmasked, it would exceed every build limit below.
    const unsigned build = version.build & 0xFFFF;
    if (version.platformId == 1 && version.major == 4)
    {
        if (version.minor < 10)
            return "Windows95" + ReleaseSuffix(build, 1080, " OSR2", 951);
        if (version.minor == 90)
            return "WindowsMe";
        // A minor number of 10 or more, other than 90, is named Windows98, but the build limits
        // are applied to 10 alone.
        return "Windows98" + (version.minor == 10 ? ReleaseSuffix(build, 2182, " SE", 1999) : wxString());
    }
    if (version.platformId == 2)
    {
        if (version.major == 3 && version.minor == 51)
            return "WindowsNT 3.51" + ServicePackSuffix(version);
        if (version.major == 4 && version.minor == 0)
            return "WindowsNT";
        if (version.major == 5 && version.minor == 0)
            return "Windows2000";
        if (version.major == 5 && version.minor == 1)
        {
            wxString text = "WindowsXP";
            const bool personal = (version.suiteMask & VersionSuitePersonal) != 0;
            // The personal bit outweighs the product type: with it the text says Home, without it
            // a workstation says Pro, and another product type gets neither word.
            if (version.productType == VersionNtWorkstation && !personal)
                text += " Pro";
            else if (personal)
                text += " Home";
            return text + ServicePackSuffix(version);
        }
        if (version.major == 5 && version.minor == 2)
            return "Windows2003" + ServicePackSuffix(version);
        if (version.major == 6 && version.minor == 0)
        {
            const unsigned type = version.productInfoType;
            wxString text = "WindowsVista" + VistaEditionWords(type) + " - ";
            wxString name = VistaEditionName(type);
            // The product number closes the text, so that editions sharing a name stay apart.
            if (!name.empty())
                text += name + wxString::Format(" - %u", type);
            return text;
        }
        if (version.major == 6 && version.minor == 1)
            return "Windows7";
    }
    if (version.platformId == 3)
        return "WindowsCE";
    return "unknown";
}

// One value of an os-release line: quotes removed and backslash escapes resolved.
wxString OsReleaseValue(wxString value)
{
    value.Trim(true).Trim(false);
    // The length test keeps a lone quote from serving as both its own opening and closing quote.
    if (value.length() >= 2 && (value[0] == '"' || value[0] == '\'') && value.Last() == value[0])
        value = value.Mid(1, value.length() - 2);
    wxString result;
    for (std::size_t i = 0; i < value.length(); ++i)
    {
        // Stepping over the backslash appends the character after it as it stands, so \$ gives $
        // and a doubled backslash gives one. A backslash at the very end has nothing to escape and
        // is kept.
        if (value[i] == '\\' && i + 1 < value.length())
            ++i;
        result += value[i];
    }
    return result;
}

wxString ReadSmallFile(const char* path)
{
    wxFFile file;
    wxString text;
    {
        // wxFFile logs a failed open, but a missing file is expected here because the constructor
        // has a second path to try. The block ends before the read, so logging is back on by then.
        wxLogNull quiet;
        if (!file.Open(path, "r"))
            return wxString();
    }
    file.ReadAll(&text, wxConvUTF8);
    return text;
}

std::mutex& CurrentLock()
{
    static std::mutex lock;
    return lock;
}

const SystemDescription*& CurrentObject()
{
    // Callers hold CurrentLock() while they read or change this pointer.
    static const SystemDescription* current = nullptr;
    return current;
}
} // namespace

wxString Describe(const WindowsVersion& version)
{
    wxString text = DescribeWindowsFamily(version);
    if (version.mediaCenter)
        text += " MediaCenter";
    return text;
}

wxString DescribeLinux(const wxString& osRelease, const wxString& kernelName, const wxString& machine)
{
    wxString prettyName;
    wxString name;
    wxString version;
    // The '\0' turns off wxSplit's default backslash escape, which would join a line ending in a
    // backslash to the next one.
    for (wxString line : wxSplit(osRelease, '\n', '\0'))
    {
        line.Trim(false);
        wxString value;
        // The equals sign in the prefixes keeps VERSION_ID= from being taken for VERSION=. When a
        // name is repeated, its last line counts.
        if (line.StartsWith("PRETTY_NAME=", &value))
            prettyName = OsReleaseValue(value);
        else if (line.StartsWith("NAME=", &value))
            name = OsReleaseValue(value);
        else if (line.StartsWith("VERSION=", &value))
            version = OsReleaseValue(value);
    }
    wxString distribution = prettyName;
    if (distribution.empty())
        distribution = version.empty() ? name : name + " " + version;

    wxString text = kernelName.empty() ? wxString("Linux") : kernelName;
    for (const wxString& part : {distribution, machine})
        if (!part.empty())
            text += " " + part;
    return text;
}

SystemDescription::SystemDescription()
{
    wxString osRelease = ReadSmallFile("/etc/os-release");
    if (osRelease.empty())
        osRelease = ReadSmallFile("/usr/lib/os-release");
    struct utsname names
    {
    };
    wxString kernelName;
    wxString machine;
    // After a failure both texts stay empty, and DescribeLinux then begins with "Linux" and leaves
    // the machine out.
    if (::uname(&names) == 0)
    {
        kernelName = wxString::FromUTF8(names.sysname);
        machine = wxString::FromUTF8(names.machine);
    }
    m_text = DescribeLinux(osRelease, kernelName, machine);

    // Registration comes after m_text is complete, so another thread calling Current() cannot see
    // a half-built text. A later object takes the place of an earlier one.
    std::lock_guard<std::mutex> guard(CurrentLock());
    CurrentObject() = this;
}

SystemDescription::~SystemDescription()
{
    std::lock_guard<std::mutex> guard(CurrentLock());
    // An older object that goes away must not withdraw a newer one that has registered since.
    if (CurrentObject() == this)
        CurrentObject() = nullptr;
}

wxString SystemDescription::Current()
{
    std::lock_guard<std::mutex> guard(CurrentLock());
    // The text is copied while the lock is held; the destructor waits for the same lock, so the
    // object cannot disappear during the copy.
    return CurrentObject() ? CurrentObject()->Describe() : wxString();
}
