/*
 * Checks how the program finds its data folder, the account files in it and the installation id,
 * all through real files on disk. SetUp points XDG_DATA_HOME at a new folder, so each test begins
 * with no data folder and calls GetDataFolder to make one before writing files into it.
 * GetLocalAccountFiles and GetInstallationId take no path and look the folder up themselves, so
 * they see what the test wrote only while the variable stays set.
 */
#include "vault/ExtensionData.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace
{
// Each test gets its own $XDG_DATA_HOME.
class ExtensionDataTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The value is copied into a std::string because the pointer from getenv may become
        // invalid once setenv changes the variable.
        const char* saved = std::getenv("XDG_DATA_HOME");
        m_saved = saved ? saved : "";
        m_dataHome = TestHome::NewFolder(
            wxString::FromUTF8(testing::UnitTest::GetInstance()->current_test_info()->name()));
        setenv("XDG_DATA_HOME", m_dataHome.utf8_str(), 1);
    }
    // A variable that was unset before comes back as empty, which the XDG base directory rules
    // treat the same as unset.
    void TearDown() override { setenv("XDG_DATA_HOME", m_saved.c_str(), 1); }

    static void Write(const wxString& path, const std::string& bytes)
    {
        std::ofstream out(path.utf8_string(), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string m_saved;
    wxString m_dataHome;
};
} // namespace

TEST_F(ExtensionDataTest, DataFolderIsCreatedPrivate)
{
    wxString folder;
    ASSERT_TRUE(GetDataFolder(folder));
    // The path ends in a slash, which the tests below rely on when they append file names
    // directly.
    EXPECT_EQ(folder, m_dataHome + "/Korvatin/");
    struct stat info = {};
    ASSERT_EQ(stat(folder.utf8_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: 0700 gives access to the owner
    // only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_TRUE(GetDataFolder(folder)); // an existing folder is fine
}

TEST_F(ExtensionDataTest, DataFolderThatCannotBeMadeGivesTheTemporaryFolder)
{
    // A plain file with the folder's name makes creating the folder fail, even when the tests run
    // as root.
    Write(m_dataHome + "/Korvatin", "a file where the folder belongs");
    wxString folder;
    EXPECT_FALSE(GetDataFolder(folder));
    EXPECT_FALSE(folder.empty());
    EXPECT_NE(folder, m_dataHome + "/Korvatin/");
    EXPECT_TRUE(GetLocalAccountFiles().empty());
    EXPECT_EQ(GetInstallationId(), "");
}

TEST_F(ExtensionDataTest, CandidateFiles)
{
    wxString folder;
    ASSERT_TRUE(GetDataFolder(folder));
    // The ending must match in its exact case and include the underscore, so "bob_KVS.ACT.XML",
    // "carol_kvs.act.XML" and "kvs.act.xml" are left out, while a leading dot does no harm.
    for (const char* name :
         {"alice_kvs.act.xml", ".hidden_kvs.act.sxml", "bob_KVS.ACT.XML", "carol_kvs.act.XML",
          "dave_kvs.act.xml.bak", "kvs.act.xml", "kv.uid", "erin_kvs.act.sxml"})
        Write(folder + name, "x");
    // A folder with a matching name is not a file, and the search does not go down into "sub".
    ASSERT_TRUE(wxFileName::Mkdir(folder + "folder_kvs.act.xml"));
    ASSERT_TRUE(wxFileName::Mkdir(folder + "sub"));
    Write(folder + "sub/inner_kvs.act.xml", "x");

    std::vector<wxString> files = GetLocalAccountFiles();
    // Sorting keeps the test independent of the order in which the folder is listed.
    std::sort(files.begin(), files.end());
    const std::vector<wxString> expected = {folder + ".hidden_kvs.act.sxml", folder + "alice_kvs.act.xml",
                                            folder + "erin_kvs.act.sxml"};
    EXPECT_EQ(files, expected);
}

TEST_F(ExtensionDataTest, InstallationIdIsTheFirstLine)
{
    wxString folder;
    ASSERT_TRUE(GetDataFolder(folder));
    EXPECT_EQ(GetInstallationId(), ""); // no file

    // Cases with zero bytes give their length, since a plain literal would end at the first zero.
    // FF FE 00 00 marks UTF-32 but begins with the UTF-16 mark FF FE, so the longer mark has to
    // win. C3 must be followed by a continuation byte and 28 is none, so that line gives no id.
    const std::vector<std::pair<std::string, wxString>> cases = {
        {"3f2a-11\r\nsecond line", "3f2a-11"},
        {"only line", "only line"},
        {"\nsecond line", ""},
        {"", ""},
        {"\xEF\xBB\xBFwith mark\n", "with mark"},
        {std::string("\xFF\xFEi\0d\0\r\0\n\0x\0", 12), "id"},
        {std::string("\xFE\xFF\0i\0d", 6), "id"},
        {std::string("\xFF\xFE\0\0i\0\0\0", 8), "i"},
        {"caf\xC3\xA9\n", wxString::FromUTF8("caf\xC3\xA9")},
        {"\xC3\x28 not UTF-8", ""},
    };
    for (const auto& [bytes, id] : cases)
    {
        SCOPED_TRACE(bytes);
        Write(folder + "kv.uid", bytes);
        EXPECT_EQ(GetInstallationId(), id);
    }
}
