/*
 * Turns error, warning and info calls into buffered entries; with a debugger attached, errors and
 * warnings prompt instead and infos are dropped. The three entry points pass their text to Report,
 * which stamps it with elapsed seconds, logs it, buffers it and tells the watcher. An empty kind
 * instead empties the buffer into the sender. Buffer, counters, clock, sender and watcher share
 * the report lock, and the log has its own. The log lock is taken inside the report lock, so code
 * needing both must keep that order.
 */
#include "ground/Diagnostics.h"

#include "ground/UserPrompts.h"
#include "platform/Debugger.h"
#include "platform/UserDirs.h"

#include <wx/time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Each call has its own recursive lock: a flush runs the HTTP client under the report lock, and the
// client may report a failure on the same thread, which appends to the buffer without blocking.
std::recursive_mutex& ErrorLock()
{
    static std::recursive_mutex lock;
    return lock;
}
std::recursive_mutex& WarningLock()
{
    static std::recursive_mutex lock;
    return lock;
}
std::recursive_mutex& InfoLock()
{
    static std::recursive_mutex lock;
    return lock;
}
std::recursive_mutex& ReportLock()
{
    static std::recursive_mutex lock;
    return lock;
}
std::recursive_mutex& LogLock()
{
    static std::recursive_mutex lock;
    return lock;
}

struct ReportState
{
    std::vector<wxString> buffer;
    // A flag of its own, since 0 is a possible time base.
    bool haveTimeBase = false;
    long long timeBase = 0;
    int flushes = 0;
    long requestCounter = 0;
    Diagnostics::Clock clock;
    Diagnostics::ReportSender sender;
    Diagnostics::BufferWatcher watcher;
};

ReportState& State()
{
    static ReportState state;
    return state;
}

struct LogState
{
    bool enabled = false;
    bool opened = false; // the one attempt of the run has been made
    int fd = -1;
};

LogState& Log()
{
    static LogState log;
    return log;
}

// Whole seconds, from the installed clock if there is one: 1999 ms gives 1. A value outside the
// signed 32-bit range gives -1.
long long NowSeconds()
{
    ReportState& state = State();
    long long millis = state.clock ? state.clock() : wxGetLocalTimeMillis().GetValue();
    long long seconds = millis / 1000;
    if (seconds > std::numeric_limits<std::int32_t>::max() ||
        seconds < std::numeric_limits<std::int32_t>::min())
        return -1;
    return seconds;
}

// Opens the log for writing, created or truncated, readable by the user alone and never through a
// symbolic link: the log can hold account names and server replies.
int OpenPrivateLog(const wxString& path)
{
    // There is no O_TRUNC here: emptying waits until the owner check below has passed, so another
    // user's file keeps its content. Mode 0600 counts only for a file created by this call, hence
    // the later fchmod.
    int fd = ::open(path.utf8_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fd;
    // A file someone else left at the name is neither written nor kept open.
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid() ||
        ::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool AskToDebug(const wxString& text, const wxString& caption)
{
    int answer = Prompts().MessageBox(text + "\r\n\r\nCLICK 'OK' TO DEBUG OR 'CANCEL' TO IGNORE", caption,
                                      wxOK | wxCANCEL | wxICON_ERROR);
    return answer == wxOK;
}
} // namespace

void Error(bool condition, const wxString& text)
{
    if (condition)
        return;
    std::lock_guard<std::recursive_mutex> guard(ErrorLock());
    // With a debugger the entry is neither logged nor buffered, whatever the answer.
    if (IsDebuggerAttached())
    {
        if (AskToDebug(text, "ERROR MSG OCCURRED"))
            BreakIntoDebugger();
        return;
    }
    Report(text, "error");
}

void Warning(const wxString& text)
{
    std::lock_guard<std::recursive_mutex> guard(WarningLock());
    if (IsDebuggerAttached())
    {
        if (AskToDebug(text, "WARNING MSG OCCURRED"))
            BreakIntoDebugger();
        return;
    }
    Report(text, "warning");
}

void Info(const wxString& text)
{
    std::lock_guard<std::recursive_mutex> guard(InfoLock());
    if (IsDebuggerAttached())
        return;
    Report(text, "info");
}

bool Report(const wxString& text, const wxString& kind)
{
    std::lock_guard<std::recursive_mutex> guard(ReportLock());
    ReportState& state = State();
    if (!state.haveTimeBase)
    {
        // The first call of any kind sets the base, so elapsed times count from there and not from
        // program start.
        state.timeBase = NowSeconds();
        state.haveTimeBase = true;
    }

    if (!kind.empty())
    {
        LogDebug(kind, text);
        long long elapsed = NowSeconds() - state.timeBase;
        // An error "disk full" three seconds after the base becomes "3_KVMSG_error_KVMSG_disk
        // full_KVMSG_"; the trailing separator lets a flush join entries without adding another.
        state.buffer.push_back(wxString::Format("%lld_KVMSG_%s_KVMSG_%s_KVMSG_", elapsed, kind, text));
        if (state.watcher)
            state.watcher(state.buffer.back());
        return true;
    }

    // Counted before the empty check, so a flush with nothing buffered also uses up one of the
    // five.
    if (++state.flushes > 5)
        return false;
    if (state.buffer.empty())
        return false;
    wxString data;
    for (const wxString& entry : state.buffer)
        data += entry;
    // Emptied before sending: a failure that the sender reports on this thread then lands in the
    // fresh buffer instead of being cleared with the old entries.
    state.buffer.clear();
    if (state.watcher)
        state.watcher(wxString());
    return Diagnostics::SendReport(data);
}

void LogDebug(const wxString& kind, const wxString& text)
{
    std::lock_guard<std::recursive_mutex> guard(LogLock());
    LogState& log = Log();
    if (!log.enabled)
        return;
    if (!log.opened)
    {
        // Set before the attempt, so a failed open is not tried again for each entry.
        log.opened = true;
        log.fd = OpenPrivateLog(Diagnostics::DebugLogPath());
    }
    if (log.fd < 0)
        return;
    std::string line = (kind + text + "\n").utf8_string();
    // Failures while logging are silent.
    if (::write(log.fd, line.data(), line.size()) < 0)
        return;
}

void FlushReportAndExit()
{
    Report(wxString(), wxString());
    // _Exit skips static destructors and atexit handlers; log lines were already handed over by
    // write, so no stream needs flushing for them.
    std::_Exit(0);
}

namespace Diagnostics
{
void SetReportSender(ReportSender sender)
{
    std::lock_guard<std::recursive_mutex> guard(ReportLock());
    State().sender = std::move(sender);
}

bool SendReport(const wxString& data)
{
    std::lock_guard<std::recursive_mutex> guard(ReportLock());
    ReportState& state = State();
    if (!state.sender)
        return false;
    // Ids start at 0 and are used up only when a sender is installed.
    long requestId = state.requestCounter++;
    return state.sender(data, requestId);
}

void SetBufferWatcher(BufferWatcher watcher)
{
    std::lock_guard<std::recursive_mutex> guard(ReportLock());
    ReportState& state = State();
    state.watcher = std::move(watcher);
    // The replay runs under the same lock as Report, so no entry is missed or told twice in
    // between.
    if (state.watcher)
        for (const wxString& entry : state.buffer)
            state.watcher(entry);
}

void SetDebugLog(bool enabled)
{
    std::lock_guard<std::recursive_mutex> guard(LogLock());
    Log().enabled = enabled;
}

wxString DebugLogPath()
{
    return UserDirs::TempDir() + "/kvdebug.txt";
}

std::vector<wxString> BufferedEntries()
{
    std::lock_guard<std::recursive_mutex> guard(ReportLock());
    return State().buffer;
}

void SetClock(Clock clock)
{
    std::lock_guard<std::recursive_mutex> guard(ReportLock());
    State().clock = std::move(clock);
}

void ResetForTests()
{
    std::lock_guard<std::recursive_mutex> reportGuard(ReportLock());
    std::lock_guard<std::recursive_mutex> logGuard(LogLock());
    ReportState& state = State();
    state.buffer.clear();
    if (state.watcher)
        state.watcher(wxString());
    state.haveTimeBase = false;
    state.timeBase = 0;
    state.flushes = 0;
    state.requestCounter = 0;
    LogState& log = Log();
    if (log.fd >= 0)
        ::close(log.fd);
    // Also turns the debug switch off; clock, sender and watcher stay installed.
    log = LogState();
}
} // namespace Diagnostics
