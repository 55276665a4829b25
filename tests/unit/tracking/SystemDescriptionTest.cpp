/*
 * Checks the text that describes the operating system. Describe and DescribeLinux turn given data
 * into a string without asking the machine, so Windows versions can be tested on Linux by listing
 * them in a table. The last test uses a real SystemDescription object and shows that its text is
 * available through Current just while the object lives.
 */
#include "session/SystemDescription.h"

#include <gtest/gtest.h>

namespace
{
struct WindowsCase
{
    WindowsVersion version;
    const char* text;
};

// The arguments are passed on by position, so their order has to follow the members of
// WindowsVersion. The defaults let a row of the table stop after the last value that matters to
// it.
WindowsVersion Version(unsigned platform, unsigned major, unsigned minor, unsigned build = 0,
                       const char* servicePack = "", unsigned suite = 0, unsigned productType = 0,
                       unsigned productInfo = 0, bool mediaCenter = false)
{
    return {platform, major, minor, build, servicePack, suite, productType, productInfo, mediaCenter};
}

TEST(DescribeWindows, FollowsTheVersionTable)
{
    const unsigned workstation = VersionNtWorkstation;
    const unsigned personal = VersionSuitePersonal;
    // Neighbouring rows mark the limits: build 950 is plain Windows95, 951 to 1080 give SP1 and
    // 1081 gives OSR2. 0x04001212 has the low half 0x1212, which is 4626 and so above 1080.
    // "Service Pack 5" shortens to SP5 and "Service Pack 0" adds nothing, while some systems, such
    // as Windows2000, leave the service pack out. Versions outside the table are "unknown", and
    // the MediaCenter suffix is added even to those.
    const WindowsCase cases[] = {
        {Version(1, 4, 0, 950), "Windows95"},
        {Version(1, 4, 0, 951), "Windows95 SP1"},
        {Version(1, 4, 0, 1080), "Windows95 SP1"},
        {Version(1, 4, 0, 1081), "Windows95 OSR2"},
        {Version(1, 4, 3, 0x04001212), "Windows95 OSR2"}, // only the low 16 bits are the build
        {Version(1, 4, 10, 1998), "Windows98"},
        {Version(1, 4, 10, 1999), "Windows98 SP1"},
        {Version(1, 4, 10, 2182), "Windows98 SP1"},
        {Version(1, 4, 10, 2222), "Windows98 SE"},
        {Version(1, 4, 20, 2222), "Windows98"},
        {Version(1, 4, 90, 3000), "WindowsMe"},
        {Version(2, 3, 51, 1057, "Service Pack 5"), "WindowsNT 3.51 SP5"},
        {Version(2, 3, 51, 1057, ""), "WindowsNT 3.51"},
        {Version(2, 4, 0, 1381, "Service Pack 6"), "WindowsNT"},
        {Version(2, 5, 0, 2195, "Service Pack 4"), "Windows2000"},
        {Version(2, 5, 1, 2600, "Service Pack 3", 0, workstation), "WindowsXP Pro SP3"},
        {Version(2, 5, 1, 2600, "Service Pack 2", personal, workstation), "WindowsXP Home SP2"},
        {Version(2, 5, 1, 2600, "", 0, 3), "WindowsXP"},
        {Version(2, 5, 1, 2600, "Service Pack 0", 0, workstation), "WindowsXP Pro"},
        {Version(2, 5, 2, 3790, "Service Pack 12"), "Windows2003 SP12"},
        {Version(2, 6, 0, 6002, "", 0, workstation, 3), "WindowsVista Home - Home Premium Edition - 3"},
        {Version(2, 6, 0, 6002, "", 0, workstation, 2), "WindowsVista Home - Home Basic Edition - 2"},
        {Version(2, 6, 0, 6002, "", 0, workstation, 16), "WindowsVista Business - Business Edition - 16"},
        {Version(2, 6, 0, 6002, "", 0, workstation, 15),
         "WindowsVista Enterprise - Server Enterprise Edition for Itanium-based Systems - 15"},
        {Version(2, 6, 0, 6002, "", 0, workstation, 28), "WindowsVista Ultimate - Ultimate Edition - 28"},
        {Version(2, 6, 0, 6002, "", 0, workstation, 7),
         "WindowsVista - Server Standard Edition (full installation) - 7"},
        {Version(2, 6, 0, 6002, "", 0, workstation, 0), "WindowsVista - An unknown product - 0"},
        {Version(2, 6, 0, 6002, "", 0, workstation, 29), "WindowsVista - "},
        {Version(2, 6, 1, 7601, "Service Pack 1"), "Windows7"},
        {Version(3, 5, 0), "WindowsCE"},
        {Version(2, 6, 2, 9200), "unknown"},
        {Version(1, 5, 0), "unknown"},
        {Version(0, 0, 0), "unknown"},
        {Version(2, 5, 1, 2600, "Service Pack 3", 0, workstation, 0, true), "WindowsXP Pro SP3 MediaCenter"},
        {Version(9, 9, 9, 0, "", 0, 0, 0, true), "unknown MediaCenter"},
    };
    // A mismatch does not end the loop, so one run shows all wrong rows; the expected text tells
    // which row it was.
    for (const WindowsCase& c : cases)
        EXPECT_EQ(Describe(c.version).utf8_string(), c.text);
}

TEST(DescribeLinux, NamesKernelDistributionAndMachine)
{
    struct Case
    {
        const char* osRelease;
        const char* text;
    };
    // In order: PRETTY_NAME wins over NAME and VERSION; without it those two are joined; NAME can
    // stand alone; comments, surrounding blanks, either kind of quote and escaped quotes are
    // handled; and an empty text leaves the kernel and the machine.
    const Case cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
         "VERSION=\"12 (bookworm)\"\nID=debian\n",
         "Linux Debian GNU/Linux 12 (bookworm) x86_64"},
        {"NAME=Fedora\nVERSION='39 (Workstation Edition)'\n", "Linux Fedora 39 (Workstation Edition) x86_64"},
        {"NAME=\"Arch Linux\"\n", "Linux Arch Linux x86_64"},
        {"# comment\n  PRETTY_NAME=\"Say \\\"hi\\\"\"  \n", "Linux Say \"hi\" x86_64"},
        {"", "Linux x86_64"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeLinux(c.osRelease, "Linux", "x86_64").utf8_string(), c.text);
    // With nothing known at all the text is still not empty.
    EXPECT_EQ(DescribeLinux("", "", ""), "Linux");
}

TEST(SystemDescriptionObject, GivesTheReportItsTextWhileItLives)
{
    EXPECT_EQ(SystemDescription::Current(), "");
    {
        SystemDescription description;
        // This describes the machine running the test, so no more than the beginning can be fixed.
        EXPECT_TRUE(description.Describe().StartsWith("Linux")) << description.Describe();
        EXPECT_EQ(SystemDescription::Current(), description.Describe());
    }
    // The object went away with the block, and its text must go with it.
    EXPECT_EQ(SystemDescription::Current(), "");
}
} // namespace
