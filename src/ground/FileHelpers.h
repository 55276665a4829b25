#pragma once

#include "platform/SecureBytes.h"

#include <cstddef>
#include <functional>
#include <string>

#include <wx/string.h>

// Whole-file reading and writing. Failures are reported (Error) and answered with false.

// Replaces the file at `path` with the bytes, mode 0600. They are written to a file without a name
// (O_TMPFILE) where the file system allows it, else to a temporary sibling whose name starts with
// TemporaryPrefix, flushed to disk and renamed over the target: a failed write or a crash at any
// moment leaves the previous file as it was and no other name holding the bytes but, for an instant,
// one of ours, which the next write into that folder removes. A symbolic link at `path` is replaced
// rather than followed.
bool WriteBufferToFile(const wxString& path, const unsigned char* bytes, std::size_t length);

// The names our temporary files carry: the prefix, the writer's process id, a dash and letters.
inline constexpr char TemporaryPrefix[] = ".brimel-tmp-";

// Reads a freshly written file back and says what is wrong with it: empty when it holds what was
// meant, else the first difference, in words for the person. The path may be one under /proc that
// names the file without a name.
using WrittenFileCheck = std::function<wxString(const wxString& writtenPath)>;

// Runs once the new file has passed its check and lies on disk under a temporary name, just before
// it is renamed over the target (the offline copies move the older ones along here).
using BeforeReplacing = std::function<void()>;

struct CheckedWrite
{
    bool m_written = false;
    // Why not: the check's text, or empty when the file could not be written at all (reported).
    wxString m_problem;
    // When the file could not be written at all: the system's error number (errno), else 0.
    int m_error = 0;
};

// The same replacement, but the new file is read back from disk by `check` before it takes the
// target's place. A file that fails the check is removed and the file at `path` stays as it was.
CheckedWrite WriteCheckedFile(const wxString& path, const unsigned char* bytes, std::size_t length,
                              const WrittenFileCheck& check, const BeforeReplacing& beforeReplacing = {});

// The system's words for an error number ("No space left on device").
wxString SystemErrorText(int error);

// Removes the temporary files of ours in `folder` that no live writer holds: owned by this user,
// regular, and neither their process alive nor their lock taken.
void RemoveStaleTemporaries(const wxString& folder);

// Makes `to` a second name of the file at `from`, replacing at once what stood there; where the
// file system has no hard links, `from` is renamed. 0 or the system's error number.
int LinkOver(const wxString& from, const wxString& to);

// Tests damage a written file between the write and the check: `hook` gets every new file's path
// (as the file system's bytes) before it is checked; an empty function stops it.
void SetAfterWriteHookForTests(std::function<void(const std::string& writtenPath)> hook);

// Tests take the way of the file systems without O_TMPFILE: false writes through a named temporary.
void SetUnnamedFilesForTests(bool allowed);

// Local files larger than this are refused before anything is read: a vault file is far smaller, and
// reading must never take the machine's memory.
constexpr std::size_t MaxReadFileSize = 256u * 1024u * 1024u;

enum class FileRead
{
    Read,
    Missing,    // nothing at the path
    Unreadable, // not a regular file, no permission, or fewer bytes arrived than it holds
    Empty,
    TooLarge // more than the limit
};

// Reads the whole file into `bytes` (wiped when freed), in memory no larger than the file. Anything
// but Read is reported and leaves `bytes` empty.
FileRead ReadFileWithCause(const wxString& path, SecureBytes& bytes, std::size_t limit = MaxReadFileSize);

// The same, true only when the file was read.
bool ReadFileToBuffer(const wxString& path, SecureBytes& bytes);

// A path as the file system's bytes, and back: bytes that are not UTF-8 (a name made under another
// coding) survive the round trip, so such a file can still be opened and written.
std::string FileSystemPath(const wxString& path);

// True when a regular file (or a link to one) stands at the path, taken as the file system's bytes.
bool RegularFileExists(const wxString& path);
wxString PathFromFileSystem(const char* bytes);
