#pragma once

#include <wx/string.h>

// The short text that names the operating system in the diagnostic report ("osversion").

// The version record of a Windows system, as its version queries return it.
struct WindowsVersion
{
    unsigned platformId = 0; // 1: Windows 9x, 2: NT family, 3: CE
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;           // only the low 16 bits count
    wxString servicePack;         // for example "Service Pack 3"
    unsigned suiteMask = 0;       // VER_SUITE_* bits
    unsigned productType = 0;     // VER_NT_WORKSTATION, VER_NT_DOMAIN_CONTROLLER, VER_NT_SERVER
    unsigned productInfoType = 0; // the product-information query's number (Vista editions)
    bool mediaCenter = false;
};

inline constexpr unsigned VersionSuitePersonal = 0x0200;
inline constexpr unsigned VersionNtWorkstation = 1;

// "WindowsXP Pro SP3" and the like; "unknown" outside the known systems.
wxString Describe(const WindowsVersion& version);

// "Linux Debian GNU/Linux 12 (bookworm) x86_64": the kernel's name, the distribution's name from the
// os-release text, the machine.
wxString DescribeLinux(const wxString& osRelease, const wxString& kernelName, const wxString& machine);

// The description of the system the program runs on, read once when the object is made. While one
// exists, Current() gives its text to the diagnostic report.
class SystemDescription
{
  public:
    SystemDescription();
    ~SystemDescription();
    SystemDescription(const SystemDescription&) = delete;
    SystemDescription& operator=(const SystemDescription&) = delete;

    wxString Describe() const { return m_text; }

    // The text of the live description; empty when there is none.
    static wxString Current();

  private:
    wxString m_text;
};
