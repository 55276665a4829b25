#pragma once

#include "platform/SecureBytes.h"

#include <cstddef>

#include <wx/string.h>

// Whole-file reading and writing. Failures are reported (Error) and answered with false.

// Replaces the file at `path` with the bytes: they are written to a new temporary sibling (mode 0600),
// flushed to disk and renamed over the target, so a failed write leaves the previous file as it was
// and a symbolic link at `path` is replaced rather than followed.
bool WriteBufferToFile(const wxString& path, const unsigned char* bytes, std::size_t length);

// Reads the whole file into `bytes` (wiped when freed). False for a missing, unreadable or empty file.
bool ReadFileToBuffer(const wxString& path, SecureBytes& bytes);
