#include "ground/FileHelpers.h"
#include "ground/Diagnostics.h"
#include "ground/Utf8.h"

#include "support/DamagedWrites.h"
#include "support/FileSizeLimit.h"
#include "support/RefusingFolders.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/ffile.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class FileHelpersTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        Diagnostics::ResetForTests();
        m_folder = TestHome::NewFolder("files");
    }
    void TearDown() override { Diagnostics::ResetForTests(); }

    static bool Write(const wxString& path, const std::string& text)
    {
        return WriteBufferToFile(path, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }

    // The marker sets a failed read apart from real content. An empty file gives the marker too,
    // because ReadFileToBuffer refuses zero length.
    static std::string Read(const wxString& path)
    {
        SecureBytes bytes;
        if (!ReadFileToBuffer(path, bytes))
            return "<nothing>";
        return std::string(bytes.begin(), bytes.end());
    }

    // Hidden files are included so that a temporary with a leading dot would show up. Names come
    // in the directory's own order, so a comparison with several names would need sorting.
    std::vector<wxString> FolderContents() const
    {
        std::vector<wxString> names;
        wxDir dir(m_folder);
        wxString name;
        for (bool more = dir.GetFirst(&name, wxString(), wxDIR_FILES | wxDIR_HIDDEN); more;
             more = dir.GetNext(&name))
            names.push_back(name);
        return names;
    }

    wxString m_folder;
};

TEST_F(FileHelpersTest, WritesAPrivateFileAndReplacesTheOldOne)
{
    wxString path = m_folder + "/out.bin";
    // The explicit length 15 (5 + 1 + 9) keeps the zero byte and what follows; without it the
    // string would end after "first".
    ASSERT_TRUE(Write(path, std::string("first\0with zero", 15)));
    EXPECT_EQ(Read(path), std::string("first\0with zero", 15));
    ::chmod(path.utf8_str(), 0644);
    // The old file was just widened to 0644, so the 0600 found below must come from the new file
    // and not be carried over.
    ASSERT_TRUE(Write(path, "second"));
    EXPECT_EQ(Read(path), "second");

    struct stat status
    {
    };
    ASSERT_EQ(::stat(path.utf8_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(FolderContents(), (std::vector<wxString>{"out.bin"})); // no temporary left behind
    EXPECT_TRUE(Diagnostics::BufferedEntries().empty());
}

TEST_F(FileHelpersTest, ASymbolicLinkIsReplacedNotFollowed)
{
    wxString victim = m_folder + "/victim.txt";
    ASSERT_TRUE(Write(victim, "keep me"));
    wxString path = m_folder + "/settings.txt";
    ASSERT_EQ(::symlink(victim.utf8_str(), path.utf8_str()), 0);

    ASSERT_TRUE(Write(path, "new settings"));
    EXPECT_EQ(Read(victim), "keep me");
    struct stat status
    {
    };
    // lstat looks at the path itself. stat would follow a link and report a regular file even if
    // the link were still there.
    ASSERT_EQ(::lstat(path.utf8_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(Read(path), "new settings");
}

// A disk that fills up while writing: the earlier file stays whole and the failure is reported.
TEST_F(FileHelpersTest, AnInterruptedWriteKeepsThePreviousFile)
{
    wxString path = m_folder + "/settings.txt";
    ASSERT_TRUE(Write(path, "the earlier settings"));

    std::string big(4096, 'x');
    // Starts as true so that the false expected below can come just from the write.
    bool written = true;
    {
        // The block confines the limit to this one write. Of the 4096 bytes 100 fit, which are the
        // two numbers the report must name.
        FileSizeLimit limit(100);
        ASSERT_TRUE(limit.Set());
        written = Write(path, big);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(Read(path), "the earlier settings");
    EXPECT_EQ(FolderContents(), (std::vector<wxString>{"settings.txt"}));
    std::vector<wxString> reports = Diagnostics::BufferedEntries();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].Contains(wxString::Format(
        "WriteBufferToFile() : Method1 failed to write file bytespassed=4096 byteswritten=100 path=%s",
        path)))
        << reports[0];
}

TEST_F(FileHelpersTest, FailuresAreReportedWithTheirTexts)
{
    struct Case
    {
        wxString path;
        wxString report;
    };
    wxString empty = m_folder + "/empty";
    wxFFile(empty, "wb").Close();
    // Three different ways to fail: nothing at the path, a folder that exists but can't be read as
    // a file, and a file without content.
    const Case cases[] = {
        {m_folder + "/missing", "ReadFileToBuffer() : file does not exist file=" + m_folder + "/missing"},
        {m_folder, "ReadFileToBuffer() : Could not open file=" + m_folder},
        {empty, "ReadFileToBuffer() : Zero file length for file=" + empty},
    };
    for (const Case& c : cases)
    {
        Diagnostics::ResetForTests();
        EXPECT_EQ(Read(c.path), "<nothing>") << c.path;
        std::vector<wxString> reports = Diagnostics::BufferedEntries();
        ASSERT_EQ(reports.size(), 1u) << c.path;
        // The leading 0 is the age in seconds; it holds for each case because the reset makes its
        // report the first one again.
        EXPECT_EQ(reports[0], "0_KVMSG_error_KVMSG_" + c.report + "_KVMSG_");
    }

    Diagnostics::ResetForTests();
    wxString nowhere = m_folder + "/no/such/folder/file";
    // Missing parent folders aren't created; the write fails on opening and leaves one report.
    EXPECT_FALSE(Write(nowhere, "x"));
    ASSERT_EQ(Diagnostics::BufferedEntries().size(), 1u);
    EXPECT_TRUE(Diagnostics::BufferedEntries()[0].Contains(
        "WriteBufferToFile() : Method1 failed to open file path=" + nowhere));
}

// The new file is read back before it replaces anything: a damaged one (here one byte flipped after
// the write) is removed with the check's text, and the earlier file stays.
TEST_F(FileHelpersTest, ACheckedWriteReplacesOnlyWithAFileThatPassesItsCheck)
{
    const wxString path = m_folder + "/backup.xml";
    ASSERT_TRUE(Write(path, "earlier backup"));
    const std::string text = "the new backup";
    // The check returns empty text to accept the file or a description of the problem to refuse
    // it. Being given a path other than the target shows that it runs before anything is replaced.
    const WrittenFileCheck sameBytes = [&](const wxString& written) -> wxString
    {
        EXPECT_NE(written, path);
        return Read(written) == text ? wxString() : wxString("the file differs");
    };
    const auto write = [&]
    {
        return WriteCheckedFile(path, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                sameBytes);
    };

    CheckedWrite damaged;
    {
        // The damage lasts to the end of this block, so the second write below uses the same data
        // and check but succeeds.
        const DamagedWrites damage(0);
        damaged = write();
    }
    EXPECT_FALSE(damaged.m_written);
    EXPECT_EQ(damaged.m_problem, "the file differs");
    EXPECT_EQ(Read(path), "earlier backup");
    EXPECT_EQ(FolderContents(), std::vector<wxString>{"backup.xml"});

    CheckedWrite sound = write();
    EXPECT_TRUE(sound.m_written);
    EXPECT_TRUE(sound.m_problem.empty());
    EXPECT_EQ(Read(path), text);
    EXPECT_EQ(FolderContents(), std::vector<wxString>{"backup.xml"});
}

// A disk that refuses the write says why, in the system's words, to the caller and in the report;
// the earlier file stays as it was and nothing else is left.
TEST_F(FileHelpersTest, ARefusedWriteCarriesTheSystemsCauseAndKeepsTheEarlierFile)
{
    const std::string big(8192, 'x');
    for (const RefusingFolder::Kind kind : RefusingFolder::PossibleKinds())
    {
        const wxString folder = m_folder + (kind == RefusingFolder::Kind::Full ? "/full" : "/read-only");
        const RefusingFolder refusing(kind, folder, "backup.csv", "the earlier backup");
        ASSERT_TRUE(refusing.Ready());
        Diagnostics::ResetForTests();
        const CheckedWrite write =
            WriteCheckedFile(folder + "/backup.csv", reinterpret_cast<const unsigned char*>(big.data()),
                             big.size(), WrittenFileCheck());
        EXPECT_FALSE(write.m_written);
        EXPECT_EQ(SystemErrorText(write.m_error), refusing.Cause());
        EXPECT_EQ(Read(folder + "/backup.csv"), "the earlier backup");
        const std::vector<wxString> reports = Diagnostics::BufferedEntries();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].Contains("path=" + folder + "/backup.csv cause=" + refusing.Cause()))
            << reports[0];
        wxDir dir(folder);
        wxString name;
        for (bool more = dir.GetFirst(&name, wxString(), wxDIR_FILES | wxDIR_HIDDEN); more;
             more = dir.GetNext(&name))
            EXPECT_TRUE(name == "backup.csv" || name == "filler") << name;
    }

    // A file where a folder should be.
    ASSERT_TRUE(Write(m_folder + "/plain", "a file"));
    const CheckedWrite write =
        WriteCheckedFile(m_folder + "/plain/backup.csv", reinterpret_cast<const unsigned char*>(big.data()),
                         big.size(), WrittenFileCheck());
    EXPECT_FALSE(write.m_written);
    EXPECT_EQ(write.m_error, ENOTDIR);
    EXPECT_EQ(SystemErrorText(write.m_error), "Not a directory");
}

// Where the file system cannot make a file without a name, the temporary carries our prefix and the
// writer's process id; the next write into the folder removes those whose writer is gone, and only
// those: not another program's file, not a live writer's, not a link.
TEST_F(FileHelpersTest, StaleTemporariesOfOursAndOnlyThoseAreRemovedByTheNextWrite)
{
    SetUnnamedFilesForTests(false);
    std::vector<wxString> seen;
    SetAfterWriteHookForTests([&](const std::string& written)
                              { seen.push_back(PathFromFileSystem(written.c_str())); });
    ASSERT_TRUE(Write(m_folder + "/out.csv", "new"));
    SetAfterWriteHookForTests({});
    SetUnnamedFilesForTests(true);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].StartsWith(m_folder + "/" + TemporaryPrefix + wxString::Format("%d-", ::getpid())))
        << seen[0];

    // A process id that no process has (above the kernel's maximum), one that runs (ours, held open).
    const wxString gone = m_folder + "/" + TemporaryPrefix + "999999999-1-1";
    const wxString live = m_folder + "/" + TemporaryPrefix + "1-1-1"; // init runs for ever
    const wxString foreign = m_folder + "/out.csv.AbC123";
    const wxString link = m_folder + "/" + TemporaryPrefix + "999999998-1-1";
    for (const wxString& path : {gone, live, foreign})
        ASSERT_TRUE(Write(path, "left"));
    ASSERT_EQ(::symlink("out.csv", FileSystemPath(link).c_str()), 0);
    ASSERT_TRUE(Write(m_folder + "/out.csv", "newer"));
    std::vector<wxString> names = FolderContents();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<wxString>{wxString(TemporaryPrefix) + "1-1-1",
                                            wxString(TemporaryPrefix) + "999999998-1-1", "out.csv",
                                            "out.csv.AbC123"}));
    EXPECT_EQ(Read(m_folder + "/out.csv"), "newer");
}

// Through a file without a name the check reads the file by its descriptor: nothing named holds the
// bytes before they have passed.
TEST_F(FileHelpersTest, TheCheckReadsAFileWithoutAName)
{
    const std::string text = "the new backup";
    std::vector<wxString> during;
    const CheckedWrite write = WriteCheckedFile(
        m_folder + "/backup.csv", reinterpret_cast<const unsigned char*>(text.data()), text.size(),
        [&](const wxString& written) -> wxString
        {
            during = FolderContents();
            EXPECT_TRUE(written.StartsWith("/proc/self/fd/")) << written;
            return Read(written) == text ? wxString() : wxString("differs");
        });
    EXPECT_TRUE(write.m_written);
    EXPECT_TRUE(during.empty()) << during.front();
    EXPECT_EQ(FolderContents(), std::vector<wxString>{"backup.csv"});
}

// Moving a copy along onto a name that is already the same file (a rotation cut short by a crash can
// leave two names of one copy) leaves both names and no temporary name of ours.
TEST_F(FileHelpersTest, LinkingOverASecondNameOfTheSameFileLeavesNoTemporary)
{
    ASSERT_TRUE(Write(m_folder + "/copy.1", "older"));
    ASSERT_EQ(
        ::link(FileSystemPath(m_folder + "/copy.1").c_str(), FileSystemPath(m_folder + "/copy.2").c_str()),
        0);
    EXPECT_EQ(LinkOver(m_folder + "/copy.1", m_folder + "/copy.2"), 0);
    std::vector<wxString> names = FolderContents();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<wxString>{"copy.1", "copy.2"}));
    EXPECT_EQ(Read(m_folder + "/copy.2"), "older");
}

TEST(Utf8Test, RoundTripAndZeroByte)
{
    // The text mixes characters of one, two, three and four bytes, so each UTF-8 length is
    // converted both ways.
    wxString text = wxString::FromUTF8("gr\xC3\xBC\xC3\x9F dich \xE2\x82\xAC \xF0\x9F\x94\x91");
    std::string bytes = ToUtf8(text);
    EXPECT_EQ(bytes, "gr\xC3\xBC\xC3\x9F dich \xE2\x82\xAC \xF0\x9F\x94\x91");
    EXPECT_EQ(FromUtf8(bytes), text);
    // Conversion stops at the first zero byte: of the 6 + 1 + 5 = 12 bytes just "before" remains.
    // On the next line, a lead byte without its continuation gives empty text.
    EXPECT_EQ(FromUtf8(std::string("before\0after", 12)), "before");
    EXPECT_EQ(FromUtf8("\xC3"), "");
}
} // namespace
