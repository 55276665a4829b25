#include "session/LaunchBrowser.h"
#include "platform/Process.h"
#include "support/FileText.h"
#include "support/RecordingPrompts.h"

#include <gtest/gtest.h>

#include "support/TestHome.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using Words = std::vector<std::string>;

TEST(LaunchBrowser, DesktopExecIsReadByTheDesktopEntryRules)
{
    const std::string url = "https://example.com/a?b=1&c=two words";
    const struct
    {
        std::string text;
        Words command;
    } cases[] = {
        {"[Desktop Entry]\nName=Web\nExec=web-browser %u\n", {"web-browser", url}},
        {"[Desktop Entry]\nExec=\"/opt/My Browser/run\" --new %U\n", {"/opt/My Browser/run", "--new", url}},
        {"[Desktop Action new]\nExec=other\n[Desktop Entry]\nExec=main %u\n", {"main", url}},
        {"[Desktop Entry]\nExec=env VAR=x /opt/web/bin/web %u\n", {"env", "VAR=x", "/opt/web/bin/web", url}},
        // Other field codes go; a lone one takes its argument with it; "%%" is a percent sign.
        {"[Desktop Entry]\nExec=web --name %c --icon %i %F --rate=50%% %u\n",
         {"web", "--name", "--icon", "--rate=50%", url}},
        // Without "%u" the address goes last; inside quotes a backslash takes the next character.
        {"[Desktop Entry]\nExec=\"web \\\\\"quoted\\\\\"\" plain\n", {"web \"quoted\"", "plain", url}},
        {"[Desktop Entry]\nExec=web\\sbrowser --go\n", {"web", "browser", "--go", url}},
        {"[Desktop Entry]\nName=None\n", {}},
        {"[Desktop Entry]\nExec=\n", {}},
        // No program to run, or a line whose arguments cannot be told apart: the file is unusable.
        {"[Desktop Entry]\nExec=\"\"\n", {}},
        {"[Desktop Entry]\nExec=\"\" %u\n", {}},
        {"[Desktop Entry]\nExec=%u\n", {}},
        {"[Desktop Entry]\nExec=%f %u\n", {}},
        {"[Desktop Entry]\nExec=\"web %u\n", {}},
        {"[Desktop Entry]\nExec=web \"--new %u\n", {}},
        {"[Desktop Entry]\nExec=web --new \"\\\\\n", {}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(DesktopExecCommand(test.text, url), test.command) << test.text;
}

namespace
{
// A desktop whose web association is "web.desktop": a private PATH with an xdg-mime that answers it,
// and a data folder that holds the file. The environment is put back at the end.
class FakeDesktop
{
  public:
    FakeDesktop()
        : m_folder(TestHome::NewFolder("desktop").utf8_string()), m_savedPath(Env("PATH")),
          m_savedData(Env("XDG_DATA_HOME"))
    {
        std::filesystem::create_directories(m_folder + "/bin");
        std::filesystem::create_directories(m_folder + "/data/applications");
        Script(m_folder + "/bin/xdg-mime", "echo web.desktop\n");
        setenv("PATH", (m_folder + "/bin:/usr/bin:/bin").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_folder + "/data").c_str(), 1);
    }
    ~FakeDesktop()
    {
        setenv("PATH", m_savedPath.c_str(), 1);
        if (m_savedData.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", m_savedData.c_str(), 1);
    }
    void Associate(const std::string& exec) const
    {
        std::ofstream(m_folder + "/data/applications/web.desktop")
            << "[Desktop Entry]\nExec=" << exec << "\n";
    }
    static void Script(const std::string& path, const std::string& body)
    {
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0755);
    }
    const std::string& Folder() const { return m_folder; }

  private:
    static std::string Env(const char* name)
    {
        const char* value = std::getenv(name);
        return value != nullptr ? value : "";
    }
    std::string m_folder, m_savedPath, m_savedData;
};

// Launches `url` (the prompts cleared first) with a default launch that answers `launched`; the
// address the default launch was given.
wxString LaunchThroughDefault(const wxString& url, bool launched)
{
    wxString seen;
    SetDefaultBrowserLaunch(
        [&seen, launched](const wxString& given)
        {
            seen = given;
            return launched;
        });
    RecordingPrompts::Installed().Clear();
    EXPECT_TRUE(LaunchBrowser(url));
    SetDefaultBrowserLaunch(nullptr);
    return seen;
}

// While alive, no program can be found on the PATH.
class NoPrograms
{
  public:
    NoPrograms()
    {
        const char* path = std::getenv("PATH");
        m_saved = path != nullptr ? path : "";
        setenv("PATH", "/nonexistent", 1);
    }
    ~NoPrograms() { setenv("PATH", m_saved.c_str(), 1); }
    NoPrograms(const NoPrograms&) = delete;
    NoPrograms& operator=(const NoPrograms&) = delete;

  private:
    std::string m_saved;
};

// Waits (bounded) until `done` holds.
bool Eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
}
} // namespace

// Only a regular executable file is a program: never a folder, not even for an empty name.
TEST(LaunchBrowser, FindOnPathFindsOnlyExecutableFiles)
{
    const std::string folder = TestHome::NewFolder("path").utf8_string();
    for (const char* sub : {"/first/tool", "/first/sub", "/second"})
        std::filesystem::create_directories(folder + sub);
    std::ofstream(folder + "/first/plain") << "text\n";
    FakeDesktop::Script(folder + "/second/plain", "exit 0\n");
    FakeDesktop::Script(folder + "/second/tool", "exit 0\n");
    FakeDesktop::Script(folder + "/first/sub/tool", "exit 0\n");
    std::filesystem::create_symlink(folder + "/second/tool", folder + "/second/linked");
    const char* saved = std::getenv("PATH");
    const std::string path = saved != nullptr ? saved : "";
    setenv("PATH", (folder + "/first:" + folder + "/second").c_str(), 1);
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"tool", folder + "/second/tool"},
        {"plain", folder + "/second/plain"},
        {"linked", folder + "/second/linked"},
        {"sub/tool", ""},
        {"missing", ""},
    };
    for (const auto& [program, found] : cases)
        EXPECT_EQ(Process::FindOnPath(program), found) << program;
    setenv("PATH", path.c_str(), 1);
}

// A desktop file that cannot be run is passed over, as if there were none.
TEST(LaunchBrowser, AnUnusableDesktopFileFindsNoBrowser)
{
    FakeDesktop desktop;
    for (const char* exec : {"\"\"", "\"\" %u", "\"web %u"})
    {
        desktop.Associate(exec);
        EXPECT_EQ(FindWebBrowser("https://example.com/"), std::nullopt) << exec;
    }
    desktop.Associate("web %u");
    EXPECT_EQ(FindWebBrowser("https://example.com/"), Words({"web", "https://example.com/"}));
}

// The whole Exec line runs, with its variables, and the program that outlives the launch is reaped
// when it ends.
TEST(LaunchBrowser, TheDesktopCommandRunsWholeAndItsProcessIsReaped)
{
    FakeDesktop desktop;
    const std::string out = desktop.Folder() + "/seen.txt";
    const std::string browser = desktop.Folder() + "/bin/web-browser";
    FakeDesktop::Script(browser, "sleep 1\necho \"$WEBVAR|$*|$$\" > " + out + ".part\nmv " + out + ".part " +
                                     out + "\n");
    desktop.Associate("env WEBVAR=x " + browser + " --new %u");
    SetDefaultBrowserLaunch(nullptr);
    RecordingPrompts::Installed().Clear();
    EXPECT_TRUE(LaunchBrowser("https://example.com/help?x=1&y=2"));
    EXPECT_TRUE(RecordingPrompts::Installed().Messages().empty());

    ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(out); }));
    const std::string seen = ReadFile(out);
    EXPECT_EQ(seen.substr(0, seen.rfind('|')), "x|--new https://example.com/help?x=1&y=2");
    const std::string pid = seen.substr(seen.rfind('|') + 1, seen.find('\n') - seen.rfind('|') - 1);
    // A zombie keeps its /proc entry; a reaped child does not.
    EXPECT_TRUE(Eventually([&] { return !std::filesystem::exists("/proc/" + pid); })) << pid;
}

// A browser that fails at once is not taken for success: the next way, and at last the message.
TEST(LaunchBrowser, ABrowserThatFailsAtOnceFallsBack)
{
    FakeDesktop desktop;
    const std::string browser = desktop.Folder() + "/bin/broken-browser";
    FakeDesktop::Script(browser, "exit 127\n");
    desktop.Associate(browser + " %u");
    EXPECT_EQ(LaunchThroughDefault("https://example.com/help", false), "https://example.com/help");
    auto messages = RecordingPrompts::Installed().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Could Not Automatically Open Your Browser");
}

TEST(LaunchBrowser, WithoutAnyBrowserTheUserIsShownTheUrlOnTheLastLine)
{
    // No association program on the path and no default launch installed.
    const wxString url =
        "https://korvatin.com/lostkey.php?cmd=sendemail&username=a+b%40example.com&type=yubikey";
    {
        NoPrograms none;
        SetDefaultBrowserLaunch(nullptr);
        RecordingPrompts::Installed().Clear();
        EXPECT_TRUE(LaunchBrowser(url));
    }

    auto messages = RecordingPrompts::Installed().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Could Not Automatically Open Your Browser");
    EXPECT_EQ(messages[0].text.AfterLast('\n'), url);
}

TEST(LaunchBrowser, TheDefaultLaunchGetsTheUrlUnchanged)
{
    const wxString url = "https://korvatin.com/forgot.php?a=1&b=two words";
    NoPrograms none;
    EXPECT_EQ(LaunchThroughDefault(url, true), url);
    EXPECT_TRUE(RecordingPrompts::Installed().Messages().empty());
}
