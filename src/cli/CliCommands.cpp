#include "cli/CliCommands.h"

#include "cli/CliOutput.h"
#include "ground/FileHelpers.h"
#include "session/ExportRules.h"
#include "session/ExportVerification.h"
#include "vault/CsvText.h"
#include "vault/ListModel.h"
#include "vault/Search.h"
#include "vault/SecretText.h"

#include <ctime>
#include <sys/stat.h>

#include <wx/filename.h>
#include <wx/intl.h>

namespace
{
CliExit ListEntries(const CliOptions& options, const Vault& vault, wxString& output, wxString& errorLine)
{
    wxString row = Groupview::All();
    if (!options.argument.empty() && !FindGroupRow(vault, options.argument, row))
    {
        errorLine =
            ErrorLine(wxString(), wxString::Format(_("There is no group named \"%s\"."), options.argument));
        return ExitNotFound;
    }
    output = FormatEntries(vault, ShownEntries(vault, AccountsForGroups(vault, {row})), options.json);
    return ExitSuccess;
}

CliExit ShowEntry(const CliOptions& options, const Vault& vault, wxString& output, wxString& errorLine)
{
    std::size_t index = 0;
    switch (FindEntry(vault, options.argument, index))
    {
    case FindOutcome::Found:
        break;
    case FindOutcome::NotFound:
        errorLine = ErrorLine(wxString(), wxString::Format(_("There is no entry with the name or id \"%s\"."),
                                                           options.argument));
        return ExitNotFound;
    case FindOutcome::Several:
        errorLine = ErrorLine(wxString(), wxString::Format(_("Several entries are named \"%s\"; give the id "
                                                             "(see list or search)."),
                                                           options.argument));
        return ExitNotFound;
    }
    const Account& account = vault.m_accounts[index];
    if (RevealRefused(account, options.reveal))
    {
        errorLine =
            ErrorLine(wxString(), _("The password of an entry shared with you by someone else is never "
                                    "shown."));
        return ExitRefused;
    }
    output = FormatEntry(account, options.reveal, options.json);
    return ExitSuccess;
}

CliExit Export(const CliOptions& options, const Vault& vault, const wxString& keyText, long iterations,
               wxString& output, wxString& errorLine)
{
    // A bare file name means the current folder, as it does for every other command-line tool.
    wxFileName name(options.exportPath);
    name.MakeAbsolute();
    const wxString path = name.GetFullPath();
    if (!ExportFolderExists(path))
    {
        errorLine = ErrorLine(wxString(), wxString::Format(_("The folder of %s does not exist."), path));
        return ExitFailure;
    }
    if (PathTaken(path) && !options.force)
    {
        errorLine = ErrorLine(wxString(),
                              wxString::Format(_("%s exists already; give --force to replace it."), path));
        return ExitRefused;
    }
    const bool encrypted = options.exportForm != ExportForm::Csv;
    const wxString format = encrypted ? "encrypted" : "csv";
    // The file is read back and compared with the vault before it takes the place of an earlier one.
    const CheckedWrite write = WriteVerifiedExport(path, vault, keyText, iterations, encrypted);
    if (!write.m_written && !write.m_problem.empty())
    {
        errorLine =
            ErrorLine(_("Export Not Verified"),
                      wxString::Format(_("%s: %s; the file was not written."), path, write.m_problem));
        return ExitFailure;
    }
    if (!write.m_written)
    {
        errorLine = ErrorLine(wxString(), WriteFailureText(path, write.m_error));
        return ExitFailure;
    }
    // Standard output stays as it was; the verification is told on standard error.
    errorLine = ErrorLine(wxString(), ExportSummaryText(vault));
    output = FormatExport(path, format, CountEntries(vault), options.json);
    return ExitSuccess;
}
} // namespace

CliExit GeneratePasswords(const CliOptions& options, wxString& output, wxString& errorLine)
{
    output.clear();
    errorLine.clear();
    for (long made = 0; made < options.count; ++made)
    {
        SecureString password;
        if (!GeneratePassword(options.rules, password))
        {
            WipeText(output);
            output.clear();
            errorLine = ErrorLine(_("Failure"), _("the system's random generator did not deliver"));
            return ExitFailure;
        }
        // Generated passwords are ASCII.
        output += wxString::FromAscii(password.c_str());
        output += "\n";
    }
    return ExitSuccess;
}

bool PathTaken(const wxString& path)
{
    struct stat info;
    return lstat(FileSystemPath(path).c_str(), &info) == 0;
}

CliExit RunCommand(const CliOptions& options, const Vault& vault, const wxString& keyText, long iterations,
                   wxString& output, wxString& errorLine)
{
    output.clear();
    errorLine.clear();
    switch (options.command)
    {
    case CliCommand::Groups:
        output = FormatGroups(VaultGroups(vault), options.json);
        return ExitSuccess;
    case CliCommand::List:
        return ListEntries(options, vault, output, errorLine);
    case CliCommand::Search:
        output = FormatEntries(vault, ShownEntries(vault, SearchAccounts(vault, options.argument, false)),
                               options.json);
        return ExitSuccess;
    case CliCommand::Show:
        return ShowEntry(options, vault, output, errorLine);
    case CliCommand::Export:
        return Export(options, vault, keyText, iterations, output, errorLine);
    case CliCommand::Generate:
        return GeneratePasswords(options, output, errorLine);
    case CliCommand::Audit:
        output = FormatAudit(vault, AnalyseVault(vault, std::time(nullptr)), options.json);
        return ExitSuccess;
    case CliCommand::None:
        break;
    }
    errorLine = ErrorLine(wxString(), _("no command given"));
    return ExitUsage;
}
