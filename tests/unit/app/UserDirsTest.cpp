#include "platform/UserDirs.h"

#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// TMPDIR set for one test, put back after it.
class TemporaryFolderTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        const char* value = std::getenv("TMPDIR");
        m_saved = value != nullptr ? value : "";
        m_folder = TestHome::NewFolder("shared").utf8_string();
        ::setenv("TMPDIR", m_folder.c_str(), 1);
    }
    void TearDown() override { ::setenv("TMPDIR", m_saved.c_str(), 1); }

    std::string Mine() const { return m_folder + "/brimel-" + std::to_string(::getuid()); }

    std::string m_folder;
    std::string m_saved;
};

TEST_F(TemporaryFolderTest, APrivateFolderIsUsedAsItIs)
{
    ASSERT_EQ(::chmod(m_folder.c_str(), 0700), 0);
    EXPECT_FALSE(UserDirs::IsSharedFolder(m_folder));
    EXPECT_EQ(UserDirs::TempDir().utf8_string(), m_folder);
}

// A folder like /tmp: others may put names in it, so our files go into a folder of our own.
TEST_F(TemporaryFolderTest, ASharedFolderGetsAPrivateSubFolder)
{
    for (mode_t mode : {01777, 0777, 0770})
    {
        SCOPED_TRACE(mode);
        ::rmdir(Mine().c_str());
        ASSERT_EQ(::chmod(m_folder.c_str(), mode), 0);
        EXPECT_TRUE(UserDirs::IsSharedFolder(m_folder));
        EXPECT_EQ(UserDirs::TempDir().utf8_string(), Mine());
        struct stat status
        {
        };
        ASSERT_EQ(::lstat(Mine().c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        EXPECT_EQ(status.st_uid, ::getuid());
    }
}

// A name taken in advance (a link elsewhere, or a folder open to others) is never used.
TEST_F(TemporaryFolderTest, ATakenSubFolderNameIsNotUsed)
{
    ASSERT_EQ(::chmod(m_folder.c_str(), 01777), 0);
    const std::string elsewhere = TestHome::NewFolder("elsewhere").utf8_string();
    ASSERT_EQ(::symlink(elsewhere.c_str(), Mine().c_str()), 0);
    wxString chosen = UserDirs::TempDir();
    EXPECT_NE(chosen.utf8_string(), Mine());
    EXPECT_EQ(chosen, UserDirs::CacheHome() + "/brimel");

    ASSERT_EQ(::unlink(Mine().c_str()), 0);
    ASSERT_EQ(::mkdir(Mine().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(Mine().c_str(), 0777), 0);
    EXPECT_EQ(UserDirs::TempDir(), UserDirs::CacheHome() + "/brimel");
}
} // namespace
