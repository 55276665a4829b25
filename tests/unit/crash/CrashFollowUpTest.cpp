// The fresh process's part after a crash, run in this process: the message, the report read back
// from the dump, and what the process does next.
#include "ground/Diagnostics.h"
#include "session/CrashHandler.h"
#include "session/CrashMirror.h"
#include "support/RecordingPrompts.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
// The second entry's text holds a line feed, so a reader that stops at the end of a line instead
// of counting would return too little.
const std::string Entries = "0_KVMSG_error_KVMSG_first_KVMSG_3_KVMSG_info_KVMSG_second\nline_KVMSG_";

// Writes the number of bytes in the diagnostics, a line feed, and then exactly that many bytes.
// The line feed before "backtrace:" lies outside the count and must not be read back as part of
// the text.
std::string DumpWith(const std::string& diagnostics)
{
    return "Korvatin Brimel crash dump\nsignal: 11 SIGSEGV\nprocess: 7\nthread: 7 brimel\ndiagnostics: " +
           std::to_string(diagnostics.size()) + "\n" + diagnostics +
           "\nbacktrace:\nmemory map:\nend of dump\n";
}

// The follow-up works on state shared by the whole process: the recorded prompts, Diagnostics and
// the environment variable. SetUp therefore clears the first two, and TearDown removes the sender
// and the variable, so that no test sees what another one left.
class CrashFollowUp : public testing::Test
{
  protected:
    void SetUp() override
    {
        RecordingPrompts::Installed().Clear();
        Diagnostics::ResetForTests();
        Diagnostics::SetReportSender(
            [this](const wxString& data, long)
            {
                m_sent.push_back(data.utf8_string());
                return true;
            });
        m_folder = TestHome::NewFolder("followup").utf8_string();
    }
    void TearDown() override
    {
        // The sender's lambda holds a pointer to this fixture object, so it must be gone before
        // the object is destroyed.
        Diagnostics::SetReportSender(nullptr);
        ::unsetenv(CrashHandler::AfterCrashVariable);
    }

    std::string WriteDump(const std::string& name, const std::string& content)
    {
        std::string path = m_folder + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the content is
        // written out before the permissions are set.
        std::ofstream(path, std::ios::binary) << content;
        std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write);
        return path;
    }

    std::string m_folder;
    std::vector<std::string> m_sent;
};

TEST_F(CrashFollowUp, RestartShowsTheMessageWithTheDumpAndSendsItsDiagnostics)
{
    // The mark has the form "restart:" or "close:" followed by the dump's path. The file name
    // matters as well: diagnostics are not sent from a file with another name.
    std::string dump = WriteDump("kv.dmp", DumpWith(Entries));
    ::setenv(CrashHandler::AfterCrashVariable, ("restart:" + dump).c_str(), 1);

    EXPECT_EQ(CrashHandler::FollowUp("help@example.org"), CrashHandler::Followup::Restarted);

    auto messages = RecordingPrompts::Installed().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "An Internal Error Occurred");
    EXPECT_EQ(messages[0].text,
              "We are sorry, an internal error occurred.\nClick OK to restart Korvatin.\n\nFor "
              "assistance, please email the following file to help@example.org:\n" +
                  dump);
    EXPECT_EQ(messages[0].style, wxOK | wxICON_ERROR);
    // Exactly the counted text goes out, once, and not the dump around it.
    EXPECT_EQ(m_sent, (std::vector<std::string>{Entries}));
    EXPECT_EQ(std::getenv(CrashHandler::AfterCrashVariable), nullptr)
        << "the mark must not reach child processes";
}

TEST_F(CrashFollowUp, CloseShowsTheClosingMessageAndSendsTheDiagnostics)
{
    std::string dump = WriteDump("kv.dmp", DumpWith(Entries));
    ::setenv(CrashHandler::AfterCrashVariable, ("close:" + dump).c_str(), 1);

    // No address is given here, and the closing message names neither an address nor the dump,
    // although the diagnostics are still sent.
    EXPECT_EQ(CrashHandler::FollowUp(), CrashHandler::Followup::Closing);

    auto messages = RecordingPrompts::Installed().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "We are sorry, an internal error occurred.\nClick OK to close Korvatin Mirelo.");
    EXPECT_EQ(m_sent, (std::vector<std::string>{Entries}));
}

// Covers both ways to have no crash behind the start: the variable is not set, or it holds a text
// without a known prefix.
TEST_F(CrashFollowUp, AnOrdinaryStartDoesNothing)
{
    EXPECT_EQ(CrashHandler::FollowUp(), CrashHandler::Followup::None);
    ::setenv(CrashHandler::AfterCrashVariable, "something else", 1);
    EXPECT_EQ(CrashHandler::FollowUp(), CrashHandler::Followup::None);
    EXPECT_TRUE(RecordingPrompts::Installed().Messages().empty());
    EXPECT_TRUE(m_sent.empty());
}

// The mark comes from the environment: it must not make the program send some other file.
TEST_F(CrashFollowUp, OnlyARegularFileNamedLikeTheDumpIsSent)
{
    // The content is a valid dump, so a refusal can only come from the path. The three paths are a
    // wrong name, the right name on a symbolic link, and the right name in a folder that does not
    // exist.
    std::string other = WriteDump("notes.txt", DumpWith(Entries));
    std::filesystem::create_symlink(other, m_folder + "/kv.dmp");
    for (const std::string& path : {other, m_folder + "/kv.dmp", m_folder + "/missing/kv.dmp"})
    {
        ::setenv(CrashHandler::AfterCrashVariable, ("restart:" + path).c_str(), 1);
        // Only the sending is refused. The user still gets the message each time, hence three
        // messages below and no report.
        EXPECT_EQ(CrashHandler::FollowUp(), CrashHandler::Followup::Restarted) << path;
    }
    EXPECT_EQ(RecordingPrompts::Installed().Messages().size(), 3u);
    EXPECT_TRUE(m_sent.empty());
}

TEST(CrashDumpDiagnostics, ReadsTheCountedTextAndNothingElse)
{
    struct Case
    {
        std::string dump;
        std::string expected;
    };
    // The accented letter takes two bytes, so this text has 31 bytes but 30 characters. A reader
    // that counted characters would not match the size in the dump.
    const std::string utf8 = "0_KVMSG_info_KVMSG_caf\xc3\xa9_KVMSG_";
    // A count that is missing or not a number gives an empty text. A count larger than what
    // follows gives what is there: 40 are announced in the cut dump, and the 20 bytes present are
    // returned.
    const Case cases[] = {
        {DumpWith(Entries), Entries},
        {DumpWith(utf8), utf8},
        {DumpWith(""), ""},
        {"Korvatin Brimel crash dump\nsignal: 6 SIGABRT\n", ""}, // cut before the section
        {"Korvatin Brimel crash dump\ndiagnostics: 40\n0_KVMSG_info_KVMSG_a",
         "0_KVMSG_info_KVMSG_a"}, // cut inside
        {"Korvatin Brimel crash dump\ndiagnostics: x4\nabcd\n", ""},
        {"Korvatin Brimel crash dump\ndiagnostics: \nabcd\n", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrashHandler::DumpDiagnostics(c.dump).utf8_string(), c.expected) << c.dump;
}

TEST(CrashMirrorCopy, KeepsTheNewestWholeEntriesWhenFull)
{
    CrashMirror mirror;
    // Six entries of 10 bytes fit into 64, and the seventh would make 70, so from there on older
    // entries have to go.
    mirror.Reserve(64);
    std::string all;
    for (char letter = 'a'; letter <= 'h'; ++letter)
    {
        std::string entry(10, letter);
        mirror.Append(entry);
        all += entry;
        // The view is only a pointer and a length, so its bytes are copied before the next Append
        // changes the mirror.
        CrashMirror::View view = mirror.Current();
        std::string copy(view.data, view.length);
        ASSERT_LE(copy.size(), 64u);
        // A remainder would mean that an entry was cut in the middle. The next check makes sure
        // that the kept entries are the latest ones, in order.
        ASSERT_EQ(copy.size() % 10, 0u) << copy;
        EXPECT_EQ(all.substr(all.size() - copy.size()), copy);
    }
    CrashMirror::View full = mirror.Current();
    // Dropping just enough would leave the 60 bytes from c to h. The 40 bytes here show that more
    // room is made than the next entry needs.
    EXPECT_EQ(std::string(full.data, full.length), "eeeeeeeeeeffffffffffgggggggggghhhhhhhhhh");

    mirror.Append(std::string(65, 'x')); // larger than the whole copy: left out
    // An entry that can never fit must not push out the ones already kept.
    EXPECT_EQ(mirror.Current().length, 40u);
    mirror.Clear();
    EXPECT_EQ(mirror.Current().length, 0u);
}

TEST(DiagnosticsWatcher, IsToldOfEarlierEntriesNewEntriesAndTheFlush)
{
    Diagnostics::ResetForTests();
    Info("before");
    std::vector<wxString> seen;
    // The watcher is set after the first entry, so that entry can only reach it as text the buffer
    // already held.
    Diagnostics::SetBufferWatcher([&seen](const wxString& appended) { seen.push_back(appended); });
    Warning("after");
    // Reporting flushes the buffer, which the watcher learns through an empty text, the third one
    // seen.
    Report(wxString(), wxString());
    // The lambda refers to the local vector, so the watcher must be removed before the test
    // returns.
    Diagnostics::SetBufferWatcher(nullptr);
    Info("unwatched");

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].EndsWith("_KVMSG_info_KVMSG_before_KVMSG_"));
    EXPECT_TRUE(seen[1].EndsWith("_KVMSG_warning_KVMSG_after_KVMSG_"));
    EXPECT_TRUE(seen[2].empty());
    Diagnostics::ResetForTests();
}
} // namespace
