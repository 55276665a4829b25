#include "app/LaunchBrowser.h"
#include "support/RecordingPrompts.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(LaunchBrowser, DesktopFileProgramIsTheFirstWordOfExec)
{
    EXPECT_EQ(DesktopExecProgram("[Desktop Entry]\nName=Web\nExec=firefox-esr %u\n"), "firefox-esr");
    EXPECT_EQ(DesktopExecProgram("[Desktop Entry]\nExec=\"/opt/My Browser/run\" --new %U\n"),
              "/opt/My Browser/run");
    EXPECT_EQ(DesktopExecProgram("[Desktop Action new]\nExec=other\n[Desktop Entry]\nExec=main %u\n"),
              "main");
    EXPECT_EQ(DesktopExecProgram("[Desktop Entry]\nName=None\n"), "");
}

TEST(LaunchBrowser, WithoutAnyBrowserTheUserIsShownTheUrlOnTheLastLine)
{
    // No association program on the path and no default launch installed.
    const char* path = std::getenv("PATH");
    std::string saved = path != nullptr ? path : "";
    setenv("PATH", "/nonexistent", 1);
    SetDefaultBrowserLaunch(nullptr);
    RecordingPrompts::Installed().Clear();
    const wxString url =
        "https://korvatin.com/lostkey.php?cmd=sendemail&username=a+b%40example.com&type=yubikey";
    EXPECT_TRUE(LaunchBrowser(url));
    setenv("PATH", saved.c_str(), 1);

    auto messages = RecordingPrompts::Installed().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Could Not Automatically Open Your Browser");
    EXPECT_EQ(messages[0].text.AfterLast('\n'), url);
}

TEST(LaunchBrowser, TheDefaultLaunchGetsTheUrlUnchanged)
{
    const char* path = std::getenv("PATH");
    std::string saved = path != nullptr ? path : "";
    setenv("PATH", "/nonexistent", 1);
    wxString seen;
    SetDefaultBrowserLaunch(
        [&seen](const wxString& url)
        {
            seen = url;
            return true;
        });
    RecordingPrompts::Installed().Clear();
    EXPECT_TRUE(LaunchBrowser("https://korvatin.com/forgot.php?a=1&b=two words"));
    setenv("PATH", saved.c_str(), 1);
    SetDefaultBrowserLaunch(nullptr);
    EXPECT_EQ(seen, "https://korvatin.com/forgot.php?a=1&b=two words");
    EXPECT_TRUE(RecordingPrompts::Installed().Messages().empty());
}
