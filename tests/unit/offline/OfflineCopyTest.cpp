// The offline copies: written after reading them back, kept five deep, private to the user.
#include "session/OfflineCopy.h"

#include "crypto/FieldCipher.h"
#include "ground/FileHelpers.h"
#include "session/SettingsRegistry.h"
#include "session/SettingsStore.h"

#include "support/DamagedWrites.h"
#include "support/FileText.h"
#include "support/RefusingFolders.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

#include <wx/dir.h>
#include <wx/filename.h>

namespace
{
const wxString Key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const wxString Email = "user@example.com";

class OfflineCopyTest : public testing::Test
{
  protected:
    // Only the path is set here. The folders brimel/offline are left for Keep to create, which
    // lets the first test check the permissions Keep gives them.
    void SetUp() override { m_folder = TestHome::NewFolder("data") + "/brimel/offline"; }

    // Builds a consistent copy: the cipher text opens with m_keyText and yields m_plain. Keep
    // checks just that after writing, so a test that wants a refusal changes a single field of the
    // result.
    OfflineCopy::NewCopy Copy(const std::string& serviceData) const
    {
        OfflineCopy::NewCopy copy;
        copy.m_email = Email;
        copy.m_iterations = 5000;
        copy.m_cipherText = Encrypt(Key.utf8_string(), serviceData);
        copy.m_keyText = Key;
        copy.m_plain = SecureString(serviceData);
        return copy;
    }

    // What the copy `age` steps back holds once decrypted, or "<none>".
    std::string Held(std::size_t age) const
    {
        const std::string text = ReadFile(FileSystemPath(OfflineCopy::PathFor(m_folder, Email, age)));
        const std::string prefix = "iterations=5000;";
        if (text.compare(0, prefix.size(), prefix) != 0)
            return "<none>";
        const SecureBytes plain =
            Decrypt(Key.utf8_string(), std::string_view(text).substr(prefix.size()), true, false);
        return std::string(plain.begin(), plain.end());
    }

    // The mask keeps the nine permission bits and drops the file type. A path that cannot be
    // examined gives 0, which equals neither of the expected modes.
    static unsigned Mode(const wxString& path)
    {
        // The keyword struct is required because stat is also the name of the function called
        // below.
        struct stat status
        {
        };
        return ::stat(FileSystemPath(path).c_str(), &status) == 0 ? (status.st_mode & 0777) : 0;
    }

    wxString m_folder;
};

TEST_F(OfflineCopyTest, ACopyIsThePrefixedCipherTextInAPrivateFileNamedByTheAddressHash)
{
    ASSERT_EQ(OfflineCopy::Keep(m_folder, Copy("<?xml version=\"1.0\"?><response>one</response>")), "");
    const wxString newest = OfflineCopy::PathFor(m_folder, Email, 0);
    // The file name is written out and not computed, so a change in how it is derived fails here.
    // Copies already on a user's disk would no longer be found under a new name.
    EXPECT_EQ(newest, m_folder + "/b4c9a289323b21a01c3e940f150eb9b8c542587f1abfd8f0e1cc1ffc5e475514.kvs");
    EXPECT_EQ(Held(0), "<?xml version=\"1.0\"?><response>one</response>");
    EXPECT_EQ(Mode(newest), 0600u);
    EXPECT_EQ(Mode(m_folder), 0700u);
    const std::vector<OfflineCopy::Kept> copies = OfflineCopy::Copies(m_folder, Email);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].m_path, newest);
    EXPECT_TRUE(copies[0].m_written.IsValid());
    // Copies are looked up by address, so another address in the same folder sees none of them.
    EXPECT_TRUE(OfflineCopy::Copies(m_folder, "other@example.com").empty());
}

TEST_F(OfflineCopyTest, FiveCopiesAreKeptAndASixthRemovesTheOldest)
{
    for (int login = 1; login <= 5; ++login)
        ASSERT_EQ(OfflineCopy::Keep(m_folder, Copy("log-in " + std::to_string(login))), "");
    ASSERT_EQ(OfflineCopy::Copies(m_folder, Email).size(), 5u);
    // Age counts back from the newest: after five log-ins age 0 holds "log-in 5" and age 4 holds
    // "log-in 1".
    for (std::size_t age = 0; age < 5; ++age)
        EXPECT_EQ(Held(age), "log-in " + std::to_string(5 - age));

    ASSERT_EQ(OfflineCopy::Keep(m_folder, Copy("log-in 6")), "");
    const std::vector<OfflineCopy::Kept> copies = OfflineCopy::Copies(m_folder, Email);
    ASSERT_EQ(copies.size(), 5u);
    // Each copy has moved back one step: age 0 is now "log-in 6" and age 4 is "log-in 2". The list
    // must come newest first, at the same paths PathFor gives.
    for (std::size_t age = 0; age < 5; ++age)
    {
        EXPECT_EQ(copies[age].m_path, OfflineCopy::PathFor(m_folder, Email, age));
        EXPECT_EQ(Held(age), "log-in " + std::to_string(6 - age)) << "log-in 1 is the one removed";
    }
    EXPECT_EQ(Held(5), "<none>");
}

// One byte damaged between the write and the check: the new copy is refused and removed, and the
// copies kept before are the same bytes as before.
TEST_F(OfflineCopyTest, ACopyThatDoesNotReadBackLeavesTheEarlierCopiesAlone)
{
    // Two earlier copies, so that an unwanted shift from age 0 to age 1 would show as well as an
    // overwritten file.
    ASSERT_EQ(OfflineCopy::Keep(m_folder, Copy("log-in 1")), "");
    ASSERT_EQ(OfflineCopy::Keep(m_folder, Copy("log-in 2")), "");
    const std::string newest = ReadFile(FileSystemPath(OfflineCopy::PathFor(m_folder, Email, 0)));
    const std::string older = ReadFile(FileSystemPath(OfflineCopy::PathFor(m_folder, Email, 1)));

    {
        // The prefix "iterations=5000;" takes 16 bytes, so byte 20 lies in the cipher text. The
        // block ends the damage before the files are examined.
        const DamagedWrites damage(20);
        EXPECT_EQ(OfflineCopy::Keep(m_folder, Copy("log-in 3")),
                  "the copy read back from the disk differs from what was written at byte 20");
    }

    EXPECT_EQ(ReadFile(FileSystemPath(OfflineCopy::PathFor(m_folder, Email, 0))), newest);
    EXPECT_EQ(ReadFile(FileSystemPath(OfflineCopy::PathFor(m_folder, Email, 1))), older);
    EXPECT_EQ(OfflineCopy::Copies(m_folder, Email).size(), 2u);
    // Nothing else is left: no staged copy, no temporary.
    wxDir dir(m_folder);
    wxString name;
    std::size_t names = 0;
    // Hidden files are included because a leftover temporary with a leading dot would otherwise go
    // unnoticed.
    for (bool more = dir.GetFirst(&name, wxString(), wxDIR_FILES | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name))
        ++names;
    EXPECT_EQ(names, 3u) << "two copies and the lock file";
}

// A disk that refuses the copy: what the status bar says names the system's cause, and the copy kept
// before stays as it was.
TEST_F(OfflineCopyTest, ACopyTheDiskRefusesNamesTheCauseAndLeavesTheEarlierCopy)
{
    // Runs once for each way of refusing that the helper can produce on this machine.
    for (const RefusingFolder::Kind kind : RefusingFolder::PossibleKinds())
    {
        m_folder = TestHome::NewFolder("refusing") + "/offline";
        // The bare file name: the path without the folder and without the slash behind it, hence
        // the size plus 1.
        const std::string name = FileSystemPath(OfflineCopy::PathFor(m_folder, Email, 0))
                                     .substr(FileSystemPath(m_folder).size() + 1);
        // Puts "the earlier copy" where the newest copy belongs, which is the text the last check
        // of this round expects to find untouched.
        const RefusingFolder refusing(kind, m_folder, name, "the earlier copy");
        ASSERT_TRUE(refusing.Ready());
        const wxString problem = OfflineCopy::Keep(m_folder, Copy(std::string(1000, 'x')));
        // The system's cause has to close the message after a colon, and the folder has to appear
        // in it, so the user learns both where and why.
        EXPECT_TRUE(problem.EndsWith(": " + refusing.Cause())) << problem;
        EXPECT_TRUE(problem.Contains(m_folder)) << problem;
        EXPECT_EQ(ReadFile(FileSystemPath(OfflineCopy::PathFor(m_folder, Email, 0))), "the earlier copy");
    }
}

TEST_F(OfflineCopyTest, ACopyThatTheKeyDoesNotOpenIsRefused)
{
    OfflineCopy::NewCopy copy = Copy("what the service sent");
    // Another key of the same length, while m_keyText stays as it was. The bytes read back match
    // what was written, so only the trial decryption can notice the mismatch.
    copy.m_cipherText = Encrypt(wxString(64, 'f').utf8_string(), "what the service sent");
    EXPECT_EQ(OfflineCopy::Keep(m_folder, copy),
              "the copy read back from the disk does not decrypt to the vault the service sent");
    EXPECT_TRUE(OfflineCopy::Copies(m_folder, Email).empty());
}

TEST_F(OfflineCopyTest, AFolderOthersMayEnterIsNotUsed)
{
    // The folder exists before Keep runs, and group and others may enter it under the usual umask.
    // Keep must refuse and write nothing, in contrast to a folder it creates itself.
    ASSERT_TRUE(wxFileName::Mkdir(m_folder, 0755, wxPATH_MKDIR_FULL));
    EXPECT_EQ(OfflineCopy::Keep(m_folder, Copy("data")),
              "the folder " + m_folder + " could not be made private to you");
    EXPECT_TRUE(OfflineCopy::Copies(m_folder, Email).empty());
}

TEST(OfflineCopySetting, OnUnlessTurnedOff)
{
    // The settings file lies in a new folder, so nothing is stored yet and the first Get shows the
    // default.
    SettingsStore settings(TestHome::NewFolder("settings") + "/settings.txt");
    EXPECT_TRUE(Setting::KeepOfflineCopy.Get(settings)) << "on for a new installation";
    Setting::KeepOfflineCopy.Set(false, settings);
    EXPECT_FALSE(Setting::KeepOfflineCopy.Get(settings));
    // Turning the setting off has to be stored as an explicit "0". With no entry at all the
    // default would switch it on again. The list must hold exactly one value.
    EXPECT_EQ(settings.GetAll("dbkeepofflinecopy"), std::vector<wxString>{"0"});
    Setting::KeepOfflineCopy.Set(true, settings);
    EXPECT_TRUE(Setting::KeepOfflineCopy.Get(settings));
}
} // namespace
