/*
 * Maps a message caption to the process's exit code and folds a message into one printable line
 * for standard error.
 */
#include "cli/CliExit.h"

#include <wx/intl.h>

// Captions are compared in translated form, so they match only under the same translation. An
// unlisted one gives ExitFailure.
CliExit ExitForMessage(const wxString& caption)
{
    if (caption == _("Internet Connectivity Failure"))
        return ExitNetwork;
    if (caption == _("Decryption Failed") || caption == _("An error occurred") ||
        caption == _("Korvatin, FAILED TO DECRYPT"))
        return ExitDecryption;
    if (caption == _("Temporarily Suspended") || caption == _("Restricted Access") ||
        caption == _("Multifactor Authentication Error") || caption == _("Invalid Mirelo Offline Password"))
        return ExitCredentials;
    return ExitFailure;
}

wxString ErrorLine(const wxString& caption, const wxString& message, std::size_t limit)
{
    wxString text = caption.empty() ? message : caption + ": " + message;
    wxString line;
    bool blank = false;
    for (wxUniChar ch : text)
    {
        const bool space = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
        if (space)
        {
            // A blank is only remembered and written before the next visible character, so " a \n
            // b " becomes "a b".
            blank = !line.empty();
            continue;
        }
        if (blank)
            line += ' ';
        blank = false;
        // Other control characters would let a file or a reply write to the terminal.
        line += ch.GetValue() < 0x20 || ch.GetValue() == 0x7f ? wxUniChar('?') : ch;
    }
    // The limit leaves out the prefix and the dots: with 5, "abcdefgh" becomes "abcde...".
    if (line.length() > limit)
        line = line.Left(limit) + "...";
    return "brimel-cli: " + line;
}
