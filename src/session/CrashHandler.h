#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

// When the program faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) or a C++ exception escapes, the
// crash handler writes "kv.dmp" in the user's temporary directory (signal, faulting thread, backtrace,
// memory map and a copy of the diagnostic buffer) and replaces the process with a fresh run of the
// same executable, started with "-r". Only async-signal-safe work happens in the crashed process; the
// fresh process shows the message, sends the buffered diagnostics as the "info" report and then either
// goes on as the restarted program or ends. A process started with "-r" or "--dontrestart" that
// crashes is not restarted again: its fresh process only reports and closes.
namespace CrashHandler
{
// Marks a process as following a crash: "restart:" or "close:" followed by the dump's path.
inline constexpr const char* AfterCrashVariable = "BRIMEL_AFTER_CRASH";

// The address the crash message asks the user to send the dump to, unless the caller has its own.
inline constexpr const char* DefaultSupportAddress = "support@korvatin.com";

// Installs the handlers for this process. `restart` is the restart-after-crash flag (the command
// line may clear it later); `arguments` is the program's command line with its name first. Every
// piece of memory the handler needs is allocated here. Installing again replaces the earlier setup.
void Install(bool restart, const std::vector<std::string>& arguments);

// The restart-after-crash flag, cleared by the command line's "dontrestart" switch.
void SetRestart(bool restart);
bool RestartEnabled();

// The dump file the handler writes: "kv.dmp" in the user's temporary directory.
wxString DumpPath();

// The note a crash leaves beside its dump when no fresh process could start to follow it up; the
// next start of the program shows the message and sends the report instead.
wxString UnreportedNotePath();

enum class Followup
{
    None,      // the process does not follow a crash
    Restarted, // the crash was reported; the process goes on as the restarted program
    Closing,   // the crash was reported; the process is to end with exit code 0
};

// Early in start-up, once the prompts, the report sender and the properties the report reads are in
// place: when the process follows a crash, shows the crash message and sends the crashed process's
// buffered diagnostics as the "info" report.
Followup FollowUp(const wxString& supportAddress = DefaultSupportAddress);

// FollowUp; then ends the process with exit code 0 when it only came to report and close.
void RunAfterCrash(const wxString& supportAddress = DefaultSupportAddress);

// The diagnostic buffer's text stored in a dump; empty when the dump holds none.
wxString DumpDiagnostics(const std::string& dump);

// Tests only: the executable the handler starts instead of the program's own.
void SetExecutableForTests(const std::string& executable);
} // namespace CrashHandler
