#pragma once

#include <functional>
#include <vector>

#include <wx/string.h>

// Reports of unexpected conditions. Every part of the program calls these; none of them stops the
// program. Without a debugger the texts go to the optional debug log and to the diagnostic buffer,
// which the crash handler sends to the service as one "info" request.

// Reports `text` as an error unless `condition` holds.
void Error(bool condition, const wxString& text);
void Warning(const wxString& text);
void Info(const wxString& text);

// With a kind ("error", "warning", "info"): logs and buffers the entry. With an empty kind: flushes
// the buffer to the service (at most five flushes a run). True when the entry was kept or the flush
// was sent.
bool Report(const wxString& text, const wxString& kind);

// One line "<kind><text>" in the debug log, when the debug switch is on.
void LogDebug(const wxString& kind, const wxString& text);

// Flushes the buffer and ends the process at once with exit code 0.
[[noreturn]] void FlushReportAndExit();

namespace Diagnostics
{
// Sends the concatenated buffer as the "info" request; `requestId` is the report's own counter
// value for this send. Installed by the network layer; until then a flush sends nothing.
using ReportSender = std::function<bool(const wxString& data, long requestId)>;
void SetReportSender(ReportSender sender);

// Sends `data` as one report through the installed sender with the report's next request id, leaving
// the buffer alone. The process that follows a crash sends the crashed process's buffer this way.
bool SendReport(const wxString& data);

// Told of every change of the buffer, under the report lock: each appended entry, or an empty text
// when the buffer was emptied. On installation it is told of every entry already buffered. The crash
// handler keeps its own copy this way, readable where no lock may be taken. Null removes it.
using BufferWatcher = std::function<void(const wxString& appended)>;
void SetBufferWatcher(BufferWatcher watcher);

// The command line's debug switch.
void SetDebugLog(bool enabled);

// The debug log's file: "kvdebug.txt" in the user's temporary directory.
wxString DebugLogPath();

// A copy of the entries buffered so far.
std::vector<wxString> BufferedEntries();

// Local time in milliseconds; tests replace it to control the seconds of each entry.
using Clock = std::function<long long()>;
void SetClock(Clock clock);

// Forgets the buffer, the time base, the counters and the log file (tests only).
void ResetForTests();
} // namespace Diagnostics
