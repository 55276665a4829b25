/*
 * Runs TrackingCookie against real files in a fresh folder to which TMPDIR points, and checks
 * three results of each call: the bytes left on disk, the two application properties, and the
 * reports in the diagnostics buffer. The file holds one line of text, "identifier=runs", with no
 * line break. Properties and diagnostics are shared by the whole program, so the fixture clears
 * both before each test.
 */
#include "session/TrackingCookie.h"
#include "ground/AppProperties.h"
#include "ground/Diagnostics.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace
{
const wxString FileName = "korvatinbrimel.id";

class Cookie : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Read before the variable is overwritten, so that TearDown can put the earlier value
        // back.
        wxGetEnv("TMPDIR", &m_previousTemp);
        m_folder = TestHome::NewFolder("cookie").utf8_string();
        wxSetEnv("TMPDIR", wxString::FromUTF8(m_folder));
        Diagnostics::ResetForTests();
        Properties().Clear();
    }
    void TearDown() override { wxSetEnv("TMPDIR", m_previousTemp); }

    std::string Path() const { return m_folder + "/korvatinbrimel.id"; }
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the next call reads them. Earlier content is truncated.
    void Write(const std::string& text) { std::ofstream(Path(), std::ios::binary) << text; }
    // Gives the empty text for a missing file as well as for an empty one.
    std::string Read() const
    {
        std::ifstream file(Path(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    std::vector<std::string> Reports() const
    {
        std::vector<std::string> texts;
        // Drops each entry's lead up to and including its first underscore: "P_KVMSG_error_..."
        // becomes "KVMSG_error_...", the form that Report builds.
        for (const wxString& entry : Diagnostics::BufferedEntries())
            texts.push_back(entry.AfterFirst('_').utf8_string());
        return texts;
    }
    std::string Report(const char* format) const
    {
        return "KVMSG_error_KVMSG_" + std::string(format) + Path() + "_KVMSG_";
    }

    wxString m_previousTemp;
    std::string m_folder;
};

TEST_F(Cookie, FirstStartCreatesAnIdentifierAndCountsThisRun)
{
    TrackingCookie(FileName);

    std::smatch match;
    std::string text = Read();
    // The whole text must match, so even a trailing line break fails. The match points into
    // `text`, which therefore has to stay alive and unchanged while match[1] is used.
    ASSERT_TRUE(std::regex_match(text, match, std::regex("(-?[0-9]+_[0-9]+)=1"))) << text;
    EXPECT_EQ(AppProperty::TrackingCookie.Get(), wxString::FromUTF8(match[1].str()));
    EXPECT_EQ(AppProperty::TrackingRuns.Get(), 1);
    struct stat status
    {
    };
    ASSERT_EQ(::lstat(Path().c_str(), &status), 0);
    // The mask strips the file-type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_TRUE(Reports().empty());

    TrackingCookie(FileName);
    EXPECT_EQ(Read(), match[1].str() + "=2");
    EXPECT_EQ(AppProperty::TrackingRuns.Get(), 2);
}

TEST_F(Cookie, ACountOf41Becomes42)
{
    Write("1355160966_12345=41");
    TrackingCookie(FileName);
    EXPECT_EQ(Read(), "1355160966_12345=42");
    EXPECT_EQ(AppProperty::TrackingCookie.Get(), "1355160966_12345");
    EXPECT_EQ(AppProperty::TrackingRuns.Get(), 42);
}

TEST_F(Cookie, AnUnreadableCountKeepsTheIdentifierAndTheFile)
{
    struct Case
    {
        std::string content;
        std::string identifier;
    };
    // The first "=" splits the text, so "=5=6" has an empty identifier and the count "5=6", which
    // is no number.
    const Case cases[] = {
        {"whole text without separator", "whole text without separator"},
        {"abc=", "abc"},
        {"abc=x7", "abc"},
        {"abc=-3", "abc"},
        {"abc=4 2", "abc"},
        {"abc=2147483647", "abc"}, // one more run would not fit
        {"=5=6", ""},
    };
    for (const Case& c : cases)
    {
        // Without this reset the reports of earlier rounds would add up and the comparison with a
        // single report would fail.
        Diagnostics::ResetForTests();
        Write(c.content);
        TrackingCookie(FileName);
        EXPECT_EQ(Read(), c.content);
        EXPECT_EQ(AppProperty::TrackingCookie.Get().utf8_string(), c.identifier) << c.content;
        EXPECT_EQ(AppProperty::TrackingRuns.Get(), 0) << c.content;
        EXPECT_EQ(Reports(),
                  (std::vector<std::string>{Report("Could not convert cookie numruns value filename=")}))
            << c.content;
    }
}

TEST_F(Cookie, AnEmptyFileCannotBeReadAndLeavesThePropertiesReset)
{
    // A value from before the call shows that the properties are reset even when reading fails.
    AppProperty::TrackingCookie.Set("stale");
    Write("");
    TrackingCookie(FileName);
    EXPECT_EQ(AppProperty::TrackingCookie.Get(), "");
    EXPECT_EQ(AppProperty::TrackingRuns.Get(), 0);
    EXPECT_EQ(Reports(), (std::vector<std::string>{Report("ReadFileToBuffer() : Zero file length for file="),
                                                   Report("Could not read cookie file filename=")}));
}

TEST_F(Cookie, AFolderThatCannotBeWrittenIsReported)
{
    // Path() and Report() are built from m_folder, so the expected texts follow the change.
    m_folder += "/missing";
    wxSetEnv("TMPDIR", wxString::FromUTF8(m_folder));
    TrackingCookie(FileName);
    // The failed creation does not end the call: reading is still tried, which adds the last two
    // reports.
    EXPECT_EQ(Reports(), (std::vector<std::string>{
                             "KVMSG_error_KVMSG_WriteBufferToFile() : Method1 failed to open file path=" +
                                 Path() + " cause=No such file or directory_KVMSG_",
                             Report("Could not create cookie file filename="),
                             Report("ReadFileToBuffer() : file does not exist file="),
                             Report("Could not read cookie file filename=")}));
}

TEST_F(Cookie, ALinkAtTheCookiesNameIsReplacedNotWrittenThrough)
{
    const std::string victim = m_folder + "/other.txt";
    std::ofstream(victim) << "v_1=5";
    std::filesystem::create_symlink(victim, Path());

    TrackingCookie(FileName);

    // The count 5 was read through the link, but the result 6 went to a new file that took the
    // link's place.
    EXPECT_FALSE(std::filesystem::is_symlink(Path()));
    EXPECT_EQ(Read(), "v_1=6");
    std::ifstream file(victim);
    std::string kept;
    std::getline(file, kept);
    EXPECT_EQ(kept, "v_1=5");
}
} // namespace
