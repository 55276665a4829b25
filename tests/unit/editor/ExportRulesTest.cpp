/*
 * Pins down what an export does before anything is written: the file name gets its extension, the
 * password and the target folder are checked, the text is built, and the suggested locations are
 * chosen. The checks use the system temp folder as a folder that exists and invented paths as ones
 * that do not, so no export file has to be created.
 */
#include "session/ExportRules.h"
#include "crypto/KeyDerivation.h"
#include "vault/Vault.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/utils.h>

namespace
{
TEST(ExportExtension, KeepsOnlyTheThreeSpellings)
{
    // With the flag true, .xml, .XML and .Xml are kept, while .xMl counts as no extension and
    // becomes a.xMl.xml. With it false, .xml is foreign too, giving a.xml.csv.
    const std::vector<std::tuple<const char*, bool, const char*>> cases = {
        {"/t/a", true, "/t/a.xml"},          {"/t/a.XML", true, "/t/a.XML"},
        {"/t/a.Xml", true, "/t/a.Xml"},      {"/t/a.xMl", true, "/t/a.xMl.xml"},
        {"/t/a.xml", false, "/t/a.xml.csv"}, {"/t/a.Csv", false, "/t/a.Csv"},
    };
    for (const auto& [path, encrypted, expected] : cases)
        EXPECT_EQ(ApplyExportExtension(path, encrypted), expected) << path;
}

TEST(ExportCheck, EveryCheckRunsAndSeveralMarkersShow)
{
    const wxString email = "user@example.com";
    const wxString key = DeriveKeyHex(email, "right");
    const wxString missing = "/nonexistent-folder-xyz/out";

    // Both messages are set by one call, so a failed password check must not end the function
    // early. The path still gets its extension: out becomes out.xml.
    ExportCheck empty = CheckExport("", email, key, missing, true);
    EXPECT_EQ(empty.m_passwordMessage, "Please enter your Korvatin master password");
    EXPECT_EQ(empty.m_locationMessage, "Please specify a valid output data file");
    EXPECT_EQ(empty.m_path, missing + ".xml");

    ExportCheck wrong = CheckExport("wrong", email, key, wxFileName::GetTempDir() + "/x.csv", false);
    EXPECT_EQ(wrong.m_passwordMessage, "The password entered is not your Korvatin master password.");
    EXPECT_TRUE(wrong.m_locationMessage.empty());

    ExportCheck right = CheckExport("right", email, key, "", true);
    EXPECT_TRUE(right.m_passwordMessage.empty());
    EXPECT_FALSE(right.m_locationMessage.empty());
}

TEST(ExportText, IterationPrefixOnlyAboveOne)
{
    Vault vault;
    const wxString key(64, '1');
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with the prefix.
    EXPECT_EQ(EncryptedExportText(vault, key, 500).rfind("iterations=500;", 0), 0u);
    EXPECT_EQ(EncryptedExportText(vault, key, 1).find("iterations="), std::string::npos);
}

TEST(ExportLocations, DefaultsInTheDocumentsFolderAndMissingFoldersDropped)
{
    const wxString docs = wxFileName::GetTempDir();
    // With no remembered paths, two defaults are offered and the format picks between them: enc
    // selects the .xml one, csv the .csv one, and an unknown format such as zip selects nothing.
    ExportLocations enc = InitialExportLocations({}, "", "1", "enc", docs);
    ASSERT_EQ(enc.m_candidates.size(), 2u);
    EXPECT_EQ(enc.m_selected, docs + "/korvatin_backup_kvs.xml");
    EXPECT_EQ(InitialExportLocations({}, "", "1", "csv", docs).m_selected, docs + "/korvatin_backup_kvs.csv");
    EXPECT_TRUE(InitialExportLocations({}, "", "1", "zip", docs).m_selected.empty());

    // A remembered path survives if its folder exists; b.xml itself is never created here. One
    // surviving path is enough to keep the defaults out of the list.
    ExportLocations kept =
        InitialExportLocations({"/gone-folder-q/a.xml", docs + "/b.xml"}, docs + "/b.xml", "1", "enc", docs);
    EXPECT_EQ(kept.m_candidates, std::vector<wxString>{docs + "/b.xml"});
    EXPECT_EQ(kept.m_selected, docs + "/b.xml");
}
} // namespace
