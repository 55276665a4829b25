/*
 * Checks where a configuration value is looked up and in what order the findings come back. Read
 * returns the values from all sources that have one, environment first, then the user's file, then
 * the system file, and leaves the choice to its caller. The first two tests describe their own
 * sources with files below the private home, and the last one checks the default locations.
 */
#include "platform/ConfigValue.h"

#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/utils.h>

namespace
{
// Opening with "wb" empties an existing file, so a second call replaces the text. A failed
// assertion here leaves this helper but not the test that called it.
void WriteText(const wxString& path, const wxString& text)
{
    wxFFile file(path, "wb");
    ASSERT_TRUE(file.IsOpened());
    file.Write(text, wxConvUTF8);
}

TEST(ConfigValueTest, SourcesInOrderEnvironmentUserSystem)
{
    wxString folder = TestHome::NewFolder("config");
    ConfigValue::Sources sources;
    sources.environmentPrefix = "BRIMELTEST_";
    sources.userFile = folder + "/user.ini";
    sources.systemFile = folder + "/system.ini";

    EXPECT_TRUE(ConfigValue::Read("URLPrefix2", sources).empty());

    WriteText(sources.systemFile, "URLPrefix2=http://localhost:1/\n");
    WriteText(sources.userFile, "# the user's own\nURLPrefix2 = https://user.korvatin.com/\nOther=x\n");
    wxSetEnv("BRIMELTEST_URLPREFIX2", "https://env.korvatin.com/");
    // The variable's name is the prefix plus the key in capitals, while the files use the key as
    // written. Spaces around the equals sign aren't part of the value.
    EXPECT_EQ(ConfigValue::Read("URLPrefix2", sources),
              (std::vector<wxString>{"https://env.korvatin.com/", "https://user.korvatin.com/",
                                     "http://localhost:1/"}));

    // An empty variable and a file without the key are skipped.
    wxSetEnv("BRIMELTEST_URLPREFIX2", "");
    WriteText(sources.userFile, "Other=x\n");
    EXPECT_EQ(ConfigValue::Read("URLPrefix2", sources), (std::vector<wxString>{"http://localhost:1/"}));
    wxUnsetEnv("BRIMELTEST_URLPREFIX2");
}

TEST(ConfigValueTest, ValuesAreTakenLiterally)
{
    wxString folder = TestHome::NewFolder("config");
    ConfigValue::Sources sources;
    sources.userFile = folder + "/user.ini";
    WriteText(sources.userFile, "URLPrefix2=$HOME/korvatin.com/\n");
    // wxWidgets' config classes expand $NAME by default, which would put the home folder's path
    // into the value.
    EXPECT_EQ(ConfigValue::Read("URLPrefix2", sources), (std::vector<wxString>{"$HOME/korvatin.com/"}));
}

TEST(ConfigValueTest, DefaultUserFileIsBelowTheConfigHome)
{
    wxString home;
    ASSERT_TRUE(wxGetEnv("XDG_CONFIG_HOME", &home));
    EXPECT_EQ(ConfigValue::DefaultSources().userFile, home + "/brimel/brimel.ini");
    EXPECT_EQ(ConfigValue::DefaultSources().systemFile, "/etc/xdg/brimel/brimel.ini");
    EXPECT_EQ(ConfigValue::DefaultSources().environmentPrefix, "KORVATIN_");
}
} // namespace
