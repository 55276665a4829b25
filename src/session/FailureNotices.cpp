#include "session/FailureNotices.h"

#include "ground/TextLine.h"
#include "ground/UserPrompts.h"
#include "platform/Debugger.h"

#include <atomic>

#include <wx/intl.h>

namespace
{
std::atomic<bool> decryptFailureShown{false};
std::atomic<bool> encryptFailureShown{false};

// The cipher text as shown in a message: it is base64 text, but a damaged value may hold any bytes.
wxString Printable(std::string_view data)
{
    wxString text = wxString::FromUTF8(data.data(), data.size());
    if (text.empty() && !data.empty())
        text = wxString::From8BitData(data.data(), data.size());
    return text;
}

wxString CodeText(std::string_view code)
{
    return wxString::FromUTF8(code.data(), code.size());
}
} // namespace

namespace FailureNotices
{
void Install()
{
    FailureReports::SetNotifier(&Show);
}

void Show(const FailureFacts& facts)
{
    switch (facts.kind)
    {
    case FailureKind::Decrypt:
        if (decryptFailureShown.exchange(true))
            return;
        // The data may be a whole file: a line of it tells which value failed.
        Prompts().MessageBox(OutsideTextLine(Printable(facts.data.substr(0, 200))) + ":" +
                                 CodeText(facts.code),
                             _("Korvatin, FAILED TO DECRYPT"), wxOK | wxICON_ERROR);
        return;
    case FailureKind::Encrypt:
        if (IsDebuggerAttached())
        {
            BreakIntoDebugger();
            return;
        }
        if (encryptFailureShown.exchange(true))
            return;
        Prompts().MessageBox("userdata:" + CodeText(facts.code), _("Korvatin, FAILED TO ENCRYPT"),
                             wxOK | wxICON_ERROR);
        return;
    case FailureKind::Parse:
        Prompts().MessageBox(_("Your data could not be successfully parsed."), _("An error occurred"),
                             wxOK | wxICON_INFORMATION);
        return;
    }
}

void ResetForTests()
{
    decryptFailureShown = false;
    encryptFailureShown = false;
}
} // namespace FailureNotices
