#pragma once

#include <wx/string.h>

// brimel-cli's exit codes and the one line it writes to standard error when it fails.

enum CliExit : int
{
    ExitSuccess = 0,
    ExitFailure = 1,     // anything not named below (a file that cannot be written, an unknown reply)
    ExitUsage = 2,       // bad command line or input
    ExitCredentials = 3, // wrong address, password or second factor; account suspended or restricted
    ExitDecryption = 4,  // the data does not decrypt or parse with the credentials given
    ExitNetwork = 5,     // the service could not be reached
    ExitNotFound = 6,    // no such group or entry, or more than one entry with that name
    ExitRefused = 7      // the command would reveal a shared-in password or replace a file without --force
};

// The exit code of a failure that the open reported as a message with `caption` (the captions of the
// log-in and the local data reader, translated as they show them).
CliExit ExitForMessage(const wxString& caption);

// "brimel-cli: " then the caption and the message on one line: line breaks become blanks, runs of
// blanks one blank, and the whole is cut after `limit` characters.
wxString ErrorLine(const wxString& caption, const wxString& message, std::size_t limit = 400);
