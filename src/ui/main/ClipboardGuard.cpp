/*
 * Puts text on the clipboard, checks that it arrived and takes it away again later.
 * SetClipboardText repeats WriteOnce until the text reads back equal, then remembers the text and
 * the time and starts the timer. The timer, the program's end and the vault's lock all lead to
 * ClearOurText, which compares the clipboard with the remembered text before it clears.
 */
#include "ui/main/ClipboardGuard.h"

#include "ground/UserPrompts.h"
#include "session/EntryRules.h"
#include "session/SettingsRegistry.h"
#include "vault/SecretText.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/intl.h>
#include <wx/time.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <cstring>

namespace
{
// Clipboard managers (Klipper, GPaste, CopyQ, ...) leave out of their history any offer that also
// carries this type with the value "secret".
const char* const PasswordManagerHint = "x-kde-passwordManagerHint";
const char SecretValue[] = "secret";
} // namespace

// The initialisers rely on the order of the members: m_timerSeconds copies m_clearSeconds, which
// must be set before it. The subscription keeps a reference to `settings`, which therefore has to
// outlive this object.
ClipboardGuard::ClipboardGuard(wxTimer* timer, SettingsStore& settings)
    : m_timer(timer), m_clearSeconds(Setting::ClipboardSeconds.Get(settings)), m_timerSeconds(m_clearSeconds),
      m_settingWatch(Setting::ClipboardSeconds.Subscribe(
          [this, &settings] { m_clearSeconds = Setting::ClipboardSeconds.Get(settings); }, settings))
{
}

ClipboardGuard::~ClipboardGuard()
{
    WipeText(m_lastCopied);
}

// `text` is left as it was when nothing could be read.
bool ClipboardGuard::ReadText(wxString& text)
{
    if (!wxTheClipboard->Open())
        return false;
    bool read = false;
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT))
    {
        wxTextDataObject data;
        read = wxTheClipboard->GetData(data);
        if (read)
            text = data.GetText();
    }
    wxTheClipboard->Close();
    return read;
}

bool ClipboardGuard::WriteOnce(const wxString& text, bool secret)
{
    if (!wxTheClipboard->Open())
        return false;
    bool set = false;
    if (secret)
    {
        // The clipboard takes ownership of the composite, which in turn owns both parts, so
        // nothing is deleted here.
        auto* offer = new wxDataObjectComposite();
        offer->Add(new wxTextDataObject(text), true);
        auto* hint = new wxCustomDataObject(wxDataFormat(PasswordManagerHint));
        hint->SetData(std::strlen(SecretValue), SecretValue);
        offer->Add(hint);
        set = wxTheClipboard->SetData(offer);
    }
    else
        set = wxTheClipboard->SetData(new wxTextDataObject(text));
    // Only harmless text is handed to a clipboard manager to outlive the program; a secret stays with
    // us, so that nothing keeps it in the clear once we clear it or end.
    if (set && !secret)
        wxTheClipboard->Flush();
    wxTheClipboard->Close();
    if (!set)
        return false;

    wxString back;
    if (!ReadText(back))
    {
        // Another program may hold the clipboard for a moment, so the read gets one second chance
        // before the write counts as failed.
        wxSleep(1);
        if (!ReadText(back))
            return false;
    }
    bool same = back == text;
    WipeText(back);
    return same;
}

// With `attempts` 3 the loop writes at most three times, for 3, 2 and 1, and sleeps twice between
// them; 0 or less still gives one try.
bool ClipboardGuard::SetClipboardText(const wxString& text, int attempts, bool secret)
{
    for (int attempt = attempts;; --attempt)
    {
        if (WriteOnce(text, secret))
        {
            m_copySeconds = wxGetUTCTime();
            WipeText(m_lastCopied);
            m_lastCopied = text;
            m_timerSeconds = m_clearSeconds;
            if (m_timer != nullptr)
                m_timer->StartOnce(static_cast<int>(m_clearSeconds * 1000));
            return true;
        }
        if (attempt < 2)
            break;
        wxSleep(1);
    }
    Prompts().MessageBox(_("Sorry, we were unable to copy the data to the clipboard"),
                         _("Data Was Not Copied to the Clipboard"), wxOK | wxICON_WARNING);
    return false;
}

void ClipboardGuard::OnClipboardTimer()
{
    if (!ClipboardClearDue(m_copySeconds, wxGetUTCTime(), m_timerSeconds))
        return;
    ClearOurText();
}

void ClipboardGuard::ClearIfOurs()
{
    if (m_lastCopied.empty())
        return;
    ClearOurText();
}

void ClipboardGuard::ClearAndForget()
{
    // The clearing needs m_lastCopied for its comparison, so the text is wiped after it.
    ClearIfOurs();
    WipeText(m_lastCopied);
    if (m_timer != nullptr)
        m_timer->Stop();
}

void ClipboardGuard::ClearOurText()
{
    wxString current;
    bool hasText = ReadText(current);
    // ReadText has closed the clipboard again, so it is opened anew for the clearing.
    if (ClipboardHoldsOurText(hasText, current, m_lastCopied) && wxTheClipboard->Open())
    {
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    WipeText(current);
}
