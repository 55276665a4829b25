// brimel-cli: the vault in a terminal and in scripts, through the very code the window runs.
#include "cli/CliArguments.h"
#include "cli/CliCommands.h"
#include "cli/CliExit.h"
#include "cli/CliOutput.h"
#include "cli/ConsoleInput.h"
#include "cli/ConsoleOpen.h"
#include "cli/ConsolePrompts.h"
#include "crypto/FieldCipher.h"
#include "crypto/KeyDerivation.h"
#include "crypto/KeySchedules.h"
#include "ground/AppProperties.h"
#include "ground/FileHelpers.h"
#include "messaging/ThreadSend.h"
#include "platform/ConfigValue.h"
#include "platform/CoreDumps.h"
#include "platform/Debugger.h"
#include "session/BaseUrl.h"
#include "session/FailureNotices.h"
#include "session/Login.h"
#include "session/OfflineCopy.h"
#include "session/OpenWarnings.h"
#include "session/PendingOpen.h"
#include "session/SettingsStore.h"
#include "vault/SecretText.h"
#include "vault/VaultParser.h"

#include <wx/init.h>
#include <wx/intl.h>

#include <cstdio>
#include <memory>

namespace
{
void Print(FILE* stream, const wxString& text)
{
    const std::string bytes = text.utf8_string();
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

int Usage(const wxString& message)
{
    Print(stderr, ErrorLine(wxString(), message + " " + _("(see brimel-cli --help)")) + "\n");
    return ExitUsage;
}

// The master password: the first line of standard input, or asked on the terminal without echo.
bool ReadPassword(ConsoleInput& input, const CliOptions& options, wxString& password)
{
    SecureString line;
    const wxString prompt =
        options.passwordStdin ? wxString() : wxString::Format(_("Master password for %s: "), options.email);
    if (!input.ReadLine(prompt, true, line))
        return false;
    password = TextFromUtf8(std::string_view(line.data(), line.size()));
    return true;
}

// The newest offline copy of `email`, opened like any data file; said on standard error, as is its
// absence (false).
bool NewestOfflineCopy(const wxString& email, wxString& path)
{
    const std::vector<OfflineCopy::Kept> copies =
        OfflineCopy::Copies(OfflineCopy::Folder(), NormaliseEmail(email));
    if (copies.empty())
    {
        Print(stderr,
              ErrorLine(wxString(), wxString::Format(_("no offline copy of %s is kept on this computer; "
                                                       "it is made at an online log-in"),
                                                     email)) +
                  "\n");
        return false;
    }
    path = copies.front().m_path;
    Print(stderr,
          wxString::Format(_("Offline copy of %s"), OfflineCopy::DateText(copies.front().m_written)) + "\n");
    return true;
}

int Run(const CliOptions& options)
{
    ConsoleInput input(options.passwordStdin);
    if (!input.IsOpen())
        return Usage(_("there is no terminal to ask for the master password; use --password-stdin"));
    ConsolePrompts prompts(input);
    SetPrompts(&prompts);
    FailureNotices::Install();
    struct Restore
    {
        ~Restore()
        {
            SetPrompts(nullptr);
            SetCbcModeSource(nullptr);
            // The vault is gone by now; so go the expanded schedules of its keys.
            ForgetKeySchedules();
        }
    } restore;

    wxString path = options.file;
    if (options.offline && !NewestOfflineCopy(options.email, path))
        return ExitFailure;
    // A log-in keeps an offline copy unless the person turned that off in the window's Preferences.
    if (options.online)
        Settings().Load();

    wxString password;
    if (!ReadPassword(input, options, password))
        return Usage(_("no master password was given"));
    const bool fromFile = !options.online;
    const OpenInputErrors errors = CheckOpenInput(options.email, password, fromFile, path);
    if (errors.Any())
    {
        WipeText(password);
        const wxString& first = !errors.email.empty()      ? errors.email
                                : !errors.password.empty() ? errors.password
                                                           : errors.dataFile;
        return Usage(first);
    }

    AppProperty::AppName.Set("brimel");
    AppProperty::AppVersion.Set(BRIMEL_VERSION);
    AppProperty::BaseUrl.Set(
        ChooseBaseUrl(ConfigValue::Read("URLPrefix2"), ServiceDomain(), IsDebuggerAttached()));

    // The workers stop (and abort what is in flight) before the prompts they may use go away.
    auto pool = std::make_unique<ThreadSend>();
    Vault vault;
    {
        ConsoleOpen open(input, *pool);
        const bool opened = open.Open(options.email, password, fromFile ? path : wxString());
        WipeText(password);
        if (!opened)
        {
            Print(stderr, open.FailureLine() + "\n");
            return open.FailureExit();
        }
        if (!ParseXml(std::string_view(open.Data().data(), open.Data().size()), VaultKeyText(), vault))
        {
            Print(stderr, ErrorLine(_("Decryption Failed"), _("The vault data could not be read with the "
                                                              "credentials given.")) +
                              "\n");
            return ExitDecryption;
        }
    }
    pool.reset();
    // What the open could not show is said, and with --strict it is a failure.
    const std::vector<wxString> warnings = OpenWarnings(vault);
    if (!warnings.empty() && options.strict)
    {
        // A failure is one line: the first loss names it.
        Print(stderr, ErrorLine(_("Decryption Failed"), warnings.front() + " (--strict)") + "\n");
        return ExitDecryption;
    }
    for (const wxString& warning : warnings)
        Print(stderr, ErrorLine(_("Warning"), warning) + "\n");
    const PendingOpenResult opened = TakePendingOpen(Properties());
    if (!opened.notice.empty())
        Print(stderr, ErrorLine(_("Warning"), opened.notice) + "\n");
    const bool cbc = vault.m_cbcMode;
    SetCbcModeSource([cbc] { return cbc; });

    wxString output, errorLine;
    const CliExit result =
        RunCommand(options, vault, AppProperty::VaultKey.Get(), IterationCount(), output, errorLine);
    if (options.json && !warnings.empty() && result == ExitSuccess)
        output = WithJsonWarnings(output, warnings);
    Print(stdout, output);
    WipeText(output);
    if (result != ExitSuccess || !errorLine.empty())
        Print(stderr, errorLine + "\n");
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    // A core dump would hold the master password and the open vault.
    CoreDumps::Disable();
    // The arguments are read below, as bytes; the library is given the program's name alone, so that
    // it does not complain about an argument that is not in the locale's coding.
    int libraryArgc = argc > 0 ? 1 : 0;
    wxInitializer initializer(libraryArgc, argv);
    if (!initializer.IsOk())
    {
        std::fputs("brimel-cli: the wxWidgets library could not be initialised\n", stderr);
        return ExitFailure;
    }
    std::vector<wxString> arguments;
    for (int i = 1; i < argc; ++i)
    {
        // Arguments are UTF-8 whatever the locale says; bytes that are not (a file name made under
        // another coding) are kept as they are, so that the path still names its file.
        arguments.push_back(PathFromFileSystem(argv[i]));
    }
    const CliOptions options = ParseArguments(arguments);
    if (options.help)
    {
        Print(stdout, UsageText(options.command));
        return ExitSuccess;
    }
    if (options.version)
    {
        Print(stdout, VersionText() + "\n");
        return ExitSuccess;
    }
    if (!options.error.empty())
        return Usage(options.error);
    if (!OpensVault(options.command))
    {
        // A command that opens no vault is given an empty one, which it does not read.
        wxString output, errorLine;
        const CliExit result = RunCommand(options, Vault(), wxString(), 0, output, errorLine);
        Print(stdout, output);
        WipeText(output);
        if (result != ExitSuccess)
            Print(stderr, errorLine + "\n");
        return result;
    }
    return Run(options);
}
