#include "session/CrashHandler.h"

#include "ground/Diagnostics.h"
#include "ground/UserPrompts.h"
#include "platform/Process.h"
#include "platform/UserDirs.h"
#include "session/CrashMirror.h"

#include <wx/intl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <typeinfo>
#include <unistd.h>

extern char** environ;

namespace
{
constexpr int HandledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t MirrorCapacity = 512 * 1024;
constexpr std::size_t EnvironmentCapacity = 4096;
constexpr std::size_t AlternateStackSize = 128 * 1024;
constexpr int BacktraceDepth = 64;
// The fresh process reads no more than the head of a dump: the diagnostics come right after the few
// header lines.
constexpr std::size_t DumpReadLimit = MirrorCapacity + 64 * 1024;

// Everything the handler touches is prepared at installation; in the signal context it only reads.
struct Setup
{
    std::string dumpPath;
    std::string dumpTemporary;
    std::string unreportedPath; // left when no fresh process could follow the crash up
    std::string restartMarker;
    std::string closeMarker;
    std::string programName;
    std::string executable; // the resolved path, tried when /proc/self/exe cannot be run
    std::string testExecutable;
    bool argumentsSayDontRestart = false;
    char* execArguments[3] = {nullptr, nullptr, nullptr};
    std::unique_ptr<char*[]> environment;
    std::unique_ptr<char[]> alternateStack;
    void* backtraceFrames[BacktraceDepth] = {};
    char copyBuffer[4096] = {};
};

Setup* g_setup = nullptr;
CrashMirror g_mirror;
std::atomic<bool> g_restart{true};
// This process only came to report an earlier crash and close: it never starts another one.
std::atomic<bool> g_closingFollower{false};
std::atomic<pid_t> g_crashingThread{0};
std::atomic<int> g_nestedFaults{0};
std::atomic<int> g_dumpFd{-1};

char DontRestartShort[] = "-r";

// Async-signal-safe output helpers: plain write(2), no allocation, no locale.
void WriteBytes(int fd, const char* data, std::size_t length)
{
    while (length > 0)
    {
        ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

void WriteText(int fd, const char* text)
{
    WriteBytes(fd, text, std::strlen(text));
}

void WriteNumber(int fd, unsigned long long value, unsigned base = 10)
{
    char digits[32];
    std::size_t count = 0;
    do
    {
        digits[count++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0 && count < sizeof(digits));
    char text[32];
    for (std::size_t i = 0; i < count; ++i)
        text[i] = digits[count - 1 - i];
    WriteBytes(fd, text, count);
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

const char* SignalName(int signal)
{
    switch (signal)
    {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

void CopyFile(int fd, const char* path)
{
    int source = ::open(path, O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return;
    ssize_t got;
    while ((got = ::read(source, g_setup->copyBuffer, sizeof(g_setup->copyBuffer))) > 0)
        WriteBytes(fd, g_setup->copyBuffer, static_cast<std::size_t>(got));
    ::close(source);
}

void WriteThreadName(int fd)
{
    char name[64];
    int source = ::open("/proc/thread-self/comm", O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return;
    ssize_t got = ::read(source, name, sizeof(name));
    ::close(source);
    while (got > 0 && (name[got - 1] == '\n' || name[got - 1] == '\0'))
        --got;
    if (got <= 0)
        return;
    // A program may name its threads with any bytes; the dump's lines must stay lines.
    for (ssize_t i = 0; i < got; ++i)
        if (static_cast<unsigned char>(name[i]) < 0x20)
            name[i] = '?';
    WriteText(fd, " ");
    WriteBytes(fd, name, static_cast<std::size_t>(got));
}

// Closes the dump and puts it in place. Written to a fresh sibling and renamed, so a link planted at
// the dump's name is replaced, never followed.
void FinishDump()
{
    int fd = g_dumpFd.exchange(-1);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
    ::rename(g_setup->dumpTemporary.c_str(), g_setup->dumpPath.c_str());
}

void WriteDump(int signal, const siginfo_t* info, const char* exceptionType, pid_t thread)
{
    ::unlink(g_setup->dumpTemporary.c_str());
    int fd =
        ::open(g_setup->dumpTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    g_dumpFd = fd;

    WriteText(fd, "Korvatin Brimel crash dump\n");
    if (signal != 0)
    {
        WriteText(fd, "signal: ");
        WriteNumber(fd, static_cast<unsigned>(signal));
        WriteText(fd, " ");
        WriteText(fd, SignalName(signal));
        WriteText(fd, "\n");
        if (info && signal != SIGABRT)
        {
            WriteText(fd, "address: 0x");
            WriteNumber(fd, reinterpret_cast<std::uintptr_t>(info->si_addr), 16);
            WriteText(fd, "\n");
        }
    }
    else
    {
        WriteText(fd, "reason: uncaught exception");
        if (exceptionType)
        {
            WriteText(fd, " of type ");
            WriteText(fd, exceptionType);
        }
        WriteText(fd, "\n");
    }
    WriteText(fd, "process: ");
    WriteNumber(fd, static_cast<unsigned>(::getpid()));
    WriteText(fd, "\nthread: ");
    WriteNumber(fd, static_cast<unsigned>(thread));
    WriteThreadName(fd);
    WriteText(fd, "\n");

    // The diagnostics first: if anything below faults, they are already in the file.
    CrashMirror::View view = g_mirror.Current();
    WriteText(fd, "diagnostics: ");
    WriteNumber(fd, view.length);
    WriteText(fd, "\n");
    WriteBytes(fd, view.data, view.length);
    WriteText(fd, "\n");

    WriteText(fd, "backtrace:\n");
    int frames = ::backtrace(g_setup->backtraceFrames, BacktraceDepth);
    ::backtrace_symbols_fd(g_setup->backtraceFrames, frames, fd);
    WriteText(fd, "memory map:\n");
    CopyFile(fd, "/proc/self/maps");
    WriteText(fd, "end of dump\n");
    FinishDump();
}

// Ends the crashed process here, with the message on standard error: no fresh process can show it.
// `unreported`: the crash's follow-up (message and report) is left to the next start through a note
// beside the dump.
[[noreturn]] void EndWithoutFreshStart(bool restart, bool unreported)
{
    if (unreported)
    {
        int fd = ::open(g_setup->unreportedPath.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            WriteText(fd, g_setup->dumpPath.c_str());
            ::close(fd);
        }
    }
    WriteText(STDERR_FILENO, restart ? "We are sorry, Korvatin could not be restarted.\n"
                                     : "We are sorry, an internal error occurred.\n");
    WriteText(STDERR_FILENO, "Crash dump: ");
    WriteText(STDERR_FILENO, g_setup->dumpPath.c_str());
    WriteText(STDERR_FILENO, "\n");
    ::_exit(0);
}

// Replaces the crashed process with a fresh run of the program, marked as following a crash. Only
// when no executable can be run does the process end here, with the message on standard error.
[[noreturn]] void StartFresh()
{
    const bool restart = g_restart.load() && !g_setup->argumentsSayDontRestart;
    char** environment = g_setup->environment.get();
    std::size_t count = 0;
    const std::size_t markerLength = std::strlen(CrashHandler::AfterCrashVariable);
    for (char** entry = environ; entry && *entry && count + 2 < EnvironmentCapacity; ++entry)
    {
        bool isMarker = StartsWith(*entry, CrashHandler::AfterCrashVariable) && (*entry)[markerLength] == '=';
        if (!isMarker)
            environment[count++] = *entry;
    }
    environment[count++] =
        const_cast<char*>(restart ? g_setup->restartMarker.c_str() : g_setup->closeMarker.c_str());
    environment[count] = nullptr;

    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
#ifdef SYS_close_range
    // Files and sockets of the crashed run are not the fresh run's business.
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
#endif

    if (!g_setup->testExecutable.empty())
        ::execve(g_setup->testExecutable.c_str(), g_setup->execArguments, environment);
    else
    {
        ::execve(Process::SelfExecutable, g_setup->execArguments, environment);
        if (!g_setup->executable.empty())
            ::execve(g_setup->executable.c_str(), g_setup->execArguments, environment);
    }

    EndWithoutFreshStart(restart, true);
}

[[noreturn]] void HandleCrash(int signal, const siginfo_t* info, const char* exceptionType)
{
    const pid_t thread = static_cast<pid_t>(::syscall(SYS_gettid));
    pid_t first = 0;
    if (!g_crashingThread.compare_exchange_strong(first, thread))
    {
        if (first == thread)
        {
            // A fault inside the handler: keep what the dump has so far and start the fresh run.
            if (g_nestedFaults++ == 0)
            {
                FinishDump();
                StartFresh();
            }
            ::_exit(0);
        }
        // Another thread is handling its crash and ends the process; this one never goes on.
        for (;;)
            ::pause();
    }
    // A crash of the process that reports an earlier one ends the chain; the dump it came to report
    // stays as it is.
    if (g_closingFollower)
        EndWithoutFreshStart(false, false);
    WriteDump(signal, info, exceptionType, thread);
    StartFresh();
}

void OnSignal(int signal, siginfo_t* info, void*)
{
    HandleCrash(signal, info, nullptr);
}

void OnTerminate()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    HandleCrash(0, nullptr, type ? type->name() : nullptr);
}

// A handler that runs on a thread whose stack has overflowed needs a stack of its own.
void GiveThreadAlternateStack(Setup& setup)
{
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
        return;
    if (!setup.alternateStack)
        setup.alternateStack.reset(new char[AlternateStackSize]);
    stack_t stack{};
    stack.ss_sp = setup.alternateStack.get();
    stack.ss_size = AlternateStackSize;
    ::sigaltstack(&stack, nullptr);
}

wxString MarkerValue(const char* prefix, const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value || !StartsWith(value, prefix))
        return wxString();
    return wxString::FromUTF8(value + std::strlen(prefix));
}

// Reads the head of the dump the marker names. Only a regular file of this user named "kv.dmp" is
// read, never through a link: the marker comes from the environment.
std::string ReadDumpHead(const wxString& path)
{
    if (path.AfterLast('/') != "kv.dmp")
        return std::string();
    int fd = ::open(path.utf8_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    std::string bytes;
    struct stat status
    {
    };
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::getuid())
    {
        char chunk[8192];
        ssize_t got;
        while (bytes.size() < DumpReadLimit && (got = ::read(fd, chunk, sizeof(chunk))) > 0)
            bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}
} // namespace

namespace CrashHandler
{
void Install(bool restart, const std::vector<std::string>& arguments)
{
    static Setup setup;
    setup.dumpPath = DumpPath().utf8_string();
    setup.dumpTemporary = setup.dumpPath + ".tmp";
    setup.unreportedPath = UnreportedNotePath().utf8_string();
    setup.restartMarker = std::string(AfterCrashVariable) + "=restart:" + setup.dumpPath;
    setup.closeMarker = std::string(AfterCrashVariable) + "=close:" + setup.dumpPath;
    setup.executable = Process::ExecutablePath();
    setup.programName = !arguments.empty() && !arguments[0].empty() ? arguments[0] : setup.executable;
    setup.argumentsSayDontRestart = std::any_of(
        arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(),
        [](const std::string& argument) { return argument == "-r" || argument == "--dontrestart"; });
    setup.execArguments[0] = setup.programName.data();
    setup.execArguments[1] = DontRestartShort;
    setup.execArguments[2] = nullptr;
    if (!setup.environment)
        setup.environment.reset(new char*[EnvironmentCapacity]);
    g_restart = restart;
    const char* marker = std::getenv(AfterCrashVariable);
    if (marker && StartsWith(marker, "close:"))
        g_closingFollower = true;
    g_setup = &setup;

    g_mirror.Reserve(MirrorCapacity);
    Diagnostics::SetBufferWatcher(
        [](const wxString& appended)
        {
            if (appended.empty())
                g_mirror.Clear();
            else
                g_mirror.Append(appended.utf8_string());
        });

    // The first backtrace loads the unwinder; done here so that the handler never loads a library.
    ::backtrace(setup.backtraceFrames, BacktraceDepth);
    GiveThreadAlternateStack(setup);

    struct sigaction action
    {
    };
    action.sa_sigaction = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_NODEFER lets a fault inside the handler reach it again instead of killing the process.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    for (int signal : HandledSignals)
        ::sigaction(signal, &action, nullptr);
    std::set_terminate(OnTerminate);
}

void SetRestart(bool restart)
{
    g_restart = restart;
}

bool RestartEnabled()
{
    return g_restart.load();
}

wxString DumpPath()
{
    return UserDirs::TempDir() + "/kv.dmp";
}

wxString UnreportedNotePath()
{
    return DumpPath() + ".unreported";
}

Followup FollowUpUnreported(const wxString& supportAddress);

Followup FollowUp(const wxString& supportAddress)
{
    bool restart = true;
    wxString dumpPath = MarkerValue("restart:", AfterCrashVariable);
    if (dumpPath.empty())
    {
        restart = false;
        dumpPath = MarkerValue("close:", AfterCrashVariable);
    }
    if (dumpPath.empty())
        return FollowUpUnreported(supportAddress);
    if (!restart)
        g_closingFollower = true;
    // The mark belongs to this start alone; programs started from here do not follow a crash.
    ::unsetenv(AfterCrashVariable);

    const wxString caption = _("An Internal Error Occurred");
    if (restart)
    {
        wxString text = _("We are sorry, an internal error occurred.\nClick OK to restart Korvatin.");
        text += _("\n\nFor assistance, please email the following file to");
        text += " " + supportAddress + ":\n" + dumpPath;
        Prompts().MessageBox(text, caption, wxOK | wxICON_ERROR);
    }
    else
        Prompts().MessageBox(
            _("We are sorry, an internal error occurred.\nClick OK to close Korvatin Mirelo."), caption,
            wxOK | wxICON_ERROR);

    wxString diagnostics = DumpDiagnostics(ReadDumpHead(dumpPath));
    if (!diagnostics.empty())
        Diagnostics::SendReport(diagnostics);
    return restart ? Followup::Restarted : Followup::Closing;
}

// A crash whose fresh start failed left a note beside its dump: this ordinary start tells the user
// and sends the report in its place, once.
Followup FollowUpUnreported(const wxString& supportAddress)
{
    const std::string note = UnreportedNotePath().utf8_string();
    struct stat status
    {
    };
    if (::lstat(note.c_str(), &status) != 0)
        return Followup::None;
    ::unlink(note.c_str());
    if (!S_ISREG(status.st_mode) || status.st_uid != ::getuid())
        return Followup::None;
    const wxString dumpPath = DumpPath();
    wxString text = _("We are sorry, Korvatin closed after an internal error and could not be restarted.");
    text += _("\n\nFor assistance, please email the following file to");
    text += " " + supportAddress + ":\n" + dumpPath;
    Prompts().MessageBox(text, _("An Internal Error Occurred"), wxOK | wxICON_ERROR);
    wxString diagnostics = DumpDiagnostics(ReadDumpHead(dumpPath));
    if (!diagnostics.empty())
        Diagnostics::SendReport(diagnostics);
    return Followup::Restarted;
}

void RunAfterCrash(const wxString& supportAddress)
{
    if (FollowUp(supportAddress) == Followup::Closing)
        std::_Exit(0);
}

wxString DumpDiagnostics(const std::string& dump)
{
    static const std::string label = "\ndiagnostics: ";
    std::size_t at = dump.find(label);
    if (at == std::string::npos)
        return wxString();
    std::size_t digits = at + label.size();
    std::size_t lineEnd = dump.find('\n', digits);
    if (lineEnd == std::string::npos || lineEnd == digits || lineEnd - digits > 12)
        return wxString();
    std::size_t length = 0;
    for (std::size_t i = digits; i < lineEnd; ++i)
    {
        if (dump[i] < '0' || dump[i] > '9')
            return wxString();
        length = length * 10 + static_cast<std::size_t>(dump[i] - '0');
    }
    std::string data = dump.substr(lineEnd + 1, length);
    return wxString::FromUTF8(data.data(), data.size());
}

void SetExecutableForTests(const std::string& executable)
{
    if (g_setup)
        g_setup->testExecutable = executable;
}
} // namespace CrashHandler
