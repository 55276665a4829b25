/*
 * Runs the whole export path on real files, once undisturbed and once with writes damaged on
 * purpose. WriteVerifiedExport takes a flag that selects the encrypted vault text or the plain
 * CSV, and reports through CheckedWrite whether the file was kept and, if not, why. Both formats
 * are tested both ways.
 */
#include "VaultTestData.h"
#include "support/DamagedWrites.h"
#include "support/FileText.h"
#include "support/TestHome.h"

#include "crypto/FieldCipher.h"
#include "ground/FileHelpers.h"
#include "session/ExportVerification.h"
#include "vault/VaultParser.h"

#include <cstdio>

#include <wx/dir.h>

// The written export is read back from disk before it counts as done: a sound one is kept and
// summarised, one damaged between the write and the check (one byte changed) is removed with its
// first difference, and the earlier file stays byte for byte.

using namespace VaultTest;

namespace
{
class ExportVerificationTest : public VaultFixture
{
  protected:
    void SetUp() override
    {
        VaultFixture::SetUp();
        // Naming the folder after the running test keeps the tests' files apart, which the check
        // of the folder contents relies on.
        m_folder = TestHome::NewFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // Returns the names in the order the directory gives them, which is not fixed, so callers sort
    // before comparing.
    std::vector<wxString> FolderContents() const
    {
        std::vector<wxString> names;
        wxDir dir(m_folder);
        wxString name;
        for (bool more = dir.GetFirst(&name); more; more = dir.GetNext(&name))
            names.push_back(name);
        return names;
    }
    wxString m_folder;
};

TEST_F(ExportVerificationTest, AVerifiedExportIsKeptSummarisedAndOpens)
{
    const Vault vault = SampleVault(false);
    const wxString path = m_folder + "/backup.xml";
    const CheckedWrite outcome = WriteVerifiedExport(path, vault, Text(VaultKey), 500, true);
    EXPECT_TRUE(outcome.m_written);
    EXPECT_EQ(outcome.m_problem, "");
    EXPECT_EQ(ExportSummaryText(vault), "Exported and verified: 10 entries, 2 shared folders");

    const std::string file = ReadFile(Utf8(path));
    ASSERT_TRUE(file.starts_with("iterations=500;"));
    // The prefix "iterations=500;" is 15 characters long: 10 for the word, 1 for the equals sign,
    // 3 for the number and 1 for the semicolon. The encrypted text starts right after it.
    const SecureBytes plain = Decrypt(VaultKey, file.substr(15), true, false);
    Vault opened;
    ASSERT_TRUE(ParseXml(std::string(plain.begin(), plain.end()), Text(VaultKey), opened));
    EXPECT_EQ(opened.m_accounts.size(), vault.m_accounts.size());

    const wxString csvPath = m_folder + "/backup.csv";
    EXPECT_TRUE(WriteVerifiedExport(csvPath, vault, Text(VaultKey), 500, false).m_written);
    EXPECT_TRUE(ReadFile(Utf8(csvPath)).starts_with("url,username,password,extra,name,grouping,fav\n"));
}

TEST_F(ExportVerificationTest, AByteFlippedAfterTheWriteFailsAndKeepsTheEarlierFile)
{
    const Vault vault = SampleVault(false);
    for (const bool encrypted : {true, false})
    {
        const wxString path = m_folder + (encrypted ? "/backup.xml" : "/backup.csv");
        const std::string earlier = "earlier export\n";
        ASSERT_TRUE(
            WriteBufferToFile(path, reinterpret_cast<const unsigned char*>(earlier.data()), earlier.size()));
        // Declared outside the inner block so that it outlives the damage object. The damage has
        // to end before the next round writes its earlier file, which must arrive intact.
        CheckedWrite outcome;
        {
            const DamagedWrites damage;
            outcome = WriteVerifiedExport(path, vault, Text(VaultKey), 500, encrypted);
        }
        EXPECT_FALSE(outcome.m_written) << encrypted;
        EXPECT_FALSE(outcome.m_problem.empty()) << encrypted;
        const wxString message = ExportFailureText(outcome.m_problem);
        EXPECT_TRUE(message.StartsWith("The export could not be verified: ")) << message;
        // The problem text describes a difference between vault contents, so it is checked for
        // passwords that it might quote.
        for (const char* secret : {"hunter2", "toor", "popcorn", "s3cr"})
            EXPECT_FALSE(message.Contains(secret)) << message;
        EXPECT_EQ(ReadFile(Utf8(path)), earlier);
    }
    std::vector<wxString> names = FolderContents();
    std::sort(names.begin(), names.end());
    // Two names and no more: the rejected export leaves no extra file beside the earlier ones.
    EXPECT_EQ(names, (std::vector<wxString>{"backup.csv", "backup.xml"}));
}
} // namespace
