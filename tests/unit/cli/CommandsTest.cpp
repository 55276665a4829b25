/*
 * Runs whole commands against a small vault in memory and checks the exit code, the two output
 * texts and the files left on disk. Most of it concerns export: when an existing file may be
 * replaced, who may read the result, and what remains after a failure. The tests put known content
 * at the path first, so that a refused or failed export can be told from one that touched the
 * file. Steps within a test build on the files left by earlier ones.
 */
#include "cli/CliCommands.h"

#include "ground/FileHelpers.h"
#include "support/DamagedWrites.h"
#include "support/TestHome.h"
#include "vault/CsvText.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The password holds a comma and quotes, so its CSV cell needs escaping. Its first word appears in
// no other attribute, which lets the tests search for it to detect a leak.
Vault Sample()
{
    Vault vault;
    Account account;
    account.m_attributes = {{"aid", "1"},
                            {"group", "Mail"},
                            {"name", "Mailbox"},
                            {"username", "me"},
                            {"password", "secret,with \"quotes\""},
                            {"url", "https://m/"}};
    vault.m_accounts.push_back(account);
    return vault;
}

CliOptions ExportTo(const wxString& path, ExportForm form, bool force)
{
    CliOptions options;
    options.command = CliCommand::Export;
    options.exportForm = form;
    options.exportPath = path;
    options.force = force;
    return options;
}

// A missing file reads as an empty string, so callers compare with known, non-empty content or
// check for the file separately.
std::string Read(const wxString& path)
{
    SecureBytes bytes;
    if (!ReadFileToBuffer(path, bytes))
        return {};
    return std::string(bytes.begin(), bytes.end());
}

const wxString Key = wxString('a', 64);
} // namespace

TEST(CliCommands, ExportReplacesAFileOnlyWithForce)
{
    const wxString folder = TestHome::NewFolder("cli-export");
    const wxString path = folder + "/vault.csv";
    const Vault vault = Sample();
    wxString output, error;

    ASSERT_EQ(RunCommand(ExportTo(path, ExportForm::Csv, false), vault, Key, 500, output, error),
              ExitSuccess);
    // Formatted directly from the vault, so the file is compared with the complete expected text,
    // and again after the forced export.
    const SecureString csv = FormatCsv(vault);
    EXPECT_EQ(Read(path), std::string(csv.data(), csv.size()));
    struct stat info;
    ASSERT_EQ(stat(path.utf8_str(), &info), 0);
    // The CSV form holds passwords in clear text, so nobody but the owner may have access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A short marker in place of the export: if it is still there after the refusal, the command
    // stopped before writing anything.
    ASSERT_TRUE(WriteBufferToFile(path, reinterpret_cast<const unsigned char*>("old"), 3));
    EXPECT_EQ(RunCommand(ExportTo(path, ExportForm::Csv, false), vault, Key, 500, output, error),
              ExitRefused);
    EXPECT_NE(error.Find("--force"), wxNOT_FOUND);
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(RunCommand(ExportTo(path, ExportForm::Csv, true), vault, Key, 500, output, error), ExitSuccess);
    EXPECT_EQ(Read(path), std::string(csv.data(), csv.size()));

    // A dangling symbolic link counts as a file; with --force it is replaced, not followed.
    const wxString link = folder + "/link.xml";
    const wxString target = folder + "/target-not-written";
    ASSERT_EQ(symlink(target.utf8_str(), link.utf8_str()), 0);
    EXPECT_EQ(RunCommand(ExportTo(link, ExportForm::Encrypted, false), vault, Key, 500, output, error),
              ExitRefused);
    EXPECT_EQ(RunCommand(ExportTo(link, ExportForm::Encrypted, true), vault, Key, 500, output, error),
              ExitSuccess);
    EXPECT_EQ(access(target.utf8_str(), F_OK), -1);
    // The encrypted form starts with its iteration count in the clear, here the 500 passed to
    // RunCommand. Searching backwards from position 0 can match only at the very start, so this is
    // a test for a prefix.
    EXPECT_EQ(Read(link).rfind("iterations=500;", 0), 0u);
    EXPECT_EQ(Read(link).find("secret"), std::string::npos);

    // A bare name is a file in the current folder.
    const wxString previous = wxGetCwd();
    // The current folder belongs to the whole process. The export after it is checked with EXPECT,
    // which does not leave the test, so the old folder is restored even if that check fails.
    ASSERT_TRUE(wxSetWorkingDirectory(folder));
    EXPECT_EQ(RunCommand(ExportTo("bare.csv", ExportForm::Csv, false), vault, Key, 500, output, error),
              ExitSuccess)
        << error;
    wxSetWorkingDirectory(previous);
    EXPECT_EQ(Read(folder + "/bare.csv"), std::string(csv.data(), csv.size()));

    // A missing parent folder is not created; the export fails with the general code instead of
    // the one for a refusal.
    EXPECT_EQ(RunCommand(ExportTo(folder + "/missing/v.csv", ExportForm::Csv, false), vault, Key, 500, output,
                         error),
              ExitFailure);
}

// The export is read back before it counts: success says "verified" on standard error; a file damaged
// after the write fails, names the difference and leaves the earlier file as it was.
TEST(CliCommands, ExportIsVerifiedBeforeItCounts)
{
    const wxString folder = TestHome::NewFolder("cli-checked");
    const Vault vault = Sample();
    for (const ExportForm form : {ExportForm::Encrypted, ExportForm::Csv})
    {
        const wxString path = folder + (form == ExportForm::Csv ? "/vault.csv" : "/vault.xml");
        wxString output, error;
        ASSERT_EQ(RunCommand(ExportTo(path, form, false), vault, Key, 500, output, error), ExitSuccess)
            << error;
        EXPECT_EQ(error.rfind("brimel-cli: Exported and verified: ", 0), 0u) << error;
        EXPECT_FALSE(output.Contains("verified")) << output;

        ASSERT_TRUE(WriteBufferToFile(path, reinterpret_cast<const unsigned char*>("old"), 3));
        {
            // Lives for this block alone, so the next pass of the loop starts with undamaged
            // writes. The export uses force because the marker already occupies the path and would
            // otherwise lead to a refusal before any write.
            const DamagedWrites damage(0);
            EXPECT_EQ(RunCommand(ExportTo(path, form, true), vault, Key, 500, output, error), ExitFailure);
        }
        EXPECT_EQ(error.rfind("brimel-cli: Export Not Verified: ", 0), 0u) << error;
        EXPECT_TRUE(error.Contains("the file was not written")) << error;
        EXPECT_EQ(Read(path), "old");
    }
}

TEST(CliCommands, UnknownGroupsAndEntriesAreNotFound)
{
    const Vault vault = Sample();
    wxString output, error;
    CliOptions options;
    options.command = CliCommand::List;
    options.argument = "Nowhere";
    EXPECT_EQ(RunCommand(options, vault, Key, 500, output, error), ExitNotFound);
    EXPECT_EQ(error, "brimel-cli: There is no group named \"Nowhere\".");
    // The argument is still "Nowhere", now taken as the name of an entry instead of a group.
    options.command = CliCommand::Show;
    EXPECT_EQ(RunCommand(options, vault, Key, 500, output, error), ExitNotFound);
    // The entry is called "Mailbox", so this is found by ignoring case.
    options.argument = "mailbox";
    EXPECT_EQ(RunCommand(options, vault, Key, 500, output, error), ExitSuccess);
    EXPECT_EQ(output.Find("secret"), wxNOT_FOUND);
    options.command = CliCommand::Search;
    options.argument = "SECRET";
    EXPECT_EQ(RunCommand(options, vault, Key, 500, output, error), ExitSuccess);
    // A search without hits is a success with just the header row, unlike a group or entry that
    // was asked for by name.
    EXPECT_EQ(output, "ID  TYPE  GROUP  NAME  USERNAME  URL\n") << "passwords are not searched";
}
