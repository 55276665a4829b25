#pragma once

#include "platform/SecureBytes.h"

#include <cstddef>
#include <functional>
#include <string>

#include <wx/string.h>

// Whole-file reading and writing. Failures are reported (Error) and answered with false.

// Replaces the file at `path` with the bytes: they are written to a new temporary sibling (mode 0600),
// flushed to disk and renamed over the target, so a failed write leaves the previous file as it was
// and a symbolic link at `path` is replaced rather than followed.
bool WriteBufferToFile(const wxString& path, const unsigned char* bytes, std::size_t length);

// Reads a freshly written file back and says what is wrong with it: empty when it holds what was
// meant, else the first difference, in words for the person.
using WrittenFileCheck = std::function<wxString(const wxString& writtenPath)>;

struct CheckedWrite
{
    bool m_written = false;
    // Why not: the check's text, or empty when the file could not be written at all (reported).
    wxString m_problem;
};

// The same replacement, but the new file is read back from disk by `check` before it takes the
// target's place. A file that fails the check is removed and the file at `path` stays as it was.
CheckedWrite WriteCheckedFile(const wxString& path, const unsigned char* bytes, std::size_t length,
                              const WrittenFileCheck& check);

// Tests damage a written file between the write and the check: `hook` gets every new file's path
// (as the file system's bytes) before it is checked; an empty function stops it.
void SetAfterWriteHookForTests(std::function<void(const std::string& writtenPath)> hook);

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
