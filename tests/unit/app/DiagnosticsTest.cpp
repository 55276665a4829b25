/*
 * Checks the buffer of diagnostic entries, its sending and the debug log. Error, Warning and Info
 * add entries, Report passes the joined buffer to the installed sender, and the log file is
 * written once it is switched on. The fixture installs a clock and a sender that work on its own
 * members, so time moves just when a test changes m_millis and sent data can be inspected.
 */
#include "ground/Diagnostics.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>

#include <cstdio>
#include <sys/stat.h>

namespace
{
class DiagnosticsTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        Diagnostics::ResetForTests();
        Diagnostics::SetClock([this] { return m_millis; });
        Diagnostics::SetReportSender(
            [this](const wxString& data, long requestId)
            {
                m_sent.push_back(data);
                m_requestIds.push_back(requestId);
                return true;
            });
        std::remove(Diagnostics::DebugLogPath().utf8_string().c_str());
    }

    void TearDown() override
    {
        // Both callbacks hold a pointer to this fixture, so they must be gone before it is
        // destroyed.
        Diagnostics::SetReportSender(nullptr);
        Diagnostics::SetClock(nullptr);
        Diagnostics::ResetForTests();
    }

    long long m_millis = 1'700'000'000'000;
    std::vector<wxString> m_sent;
    std::vector<long> m_requestIds;
};

TEST_F(DiagnosticsTest, EntriesCountSecondsFromTheFirstReport)
{
    Error(false, "first");
    m_millis += 2000;
    Warning("second");
    m_millis += 500;
    Info("third");

    std::vector<wxString> entries = Diagnostics::BufferedEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], "0_KVMSG_error_KVMSG_first_KVMSG_");
    EXPECT_EQ(entries[1], "2_KVMSG_warning_KVMSG_second_KVMSG_");
    // At 2500 ms after the first entry the stamp is 2: part seconds are cut off, not rounded.
    EXPECT_EQ(entries[2], "2_KVMSG_info_KVMSG_third_KVMSG_");
}

TEST_F(DiagnosticsTest, ErrorWithAHoldingConditionReportsNothing)
{
    Error(true, "not an error");
    EXPECT_TRUE(Diagnostics::BufferedEntries().empty());
}

TEST_F(DiagnosticsTest, FlushSendsTheBufferOnceAndAtMostFiveTimesARun)
{
    Error(false, "a");
    Info("b");
    EXPECT_TRUE(Report("", ""));
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0], "0_KVMSG_error_KVMSG_a_KVMSG_0_KVMSG_info_KVMSG_b_KVMSG_");
    EXPECT_TRUE(Diagnostics::BufferedEntries().empty());

    // An empty buffer sends nothing but still counts as a flush.
    EXPECT_FALSE(Report("", ""));
    // The first report and the empty one have used two of the five flushes, so three remain and
    // the sixth is refused.
    for (int flush = 3; flush <= 5; ++flush)
    {
        Info("more");
        EXPECT_TRUE(Report("", "")) << flush;
    }
    Info("sixth");
    EXPECT_FALSE(Report("", ""));
    EXPECT_EQ(m_sent.size(), 4u);
    // Ids number the sends, not the flushes: 1 + 3 = 4 sends give 0 to 3, with no gap for the
    // empty flush.
    EXPECT_EQ(m_requestIds, (std::vector<long>{0, 1, 2, 3}));
}

TEST_F(DiagnosticsTest, NoDebugLogWithoutTheSwitch)
{
    Error(false, "quiet");
    EXPECT_FALSE(wxFileName::FileExists(Diagnostics::DebugLogPath()));
    EXPECT_EQ(Diagnostics::BufferedEntries().size(), 1u);
}

TEST_F(DiagnosticsTest, DebugLogLinesAreKindAndTextAndPrivate)
{
    Diagnostics::SetDebugLog(true);
    Error(false, "broken thing");
    Info(wxString::FromUTF8("ünïcode"));

    wxString content;
    wxFFile logFile(Diagnostics::DebugLogPath(), "rb");
    // Logging is still on while the file is read, so each line must already have reached the disk
    // when its call returns.
    ASSERT_TRUE(logFile.ReadAll(&content, wxConvUTF8));
    EXPECT_EQ(content, wxString::FromUTF8("errorbroken thing\ninfoünïcode\n"));

    struct stat status
    {
    };
    ASSERT_EQ(::stat(Diagnostics::DebugLogPath().utf8_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}
} // namespace
