#pragma once

#include "session/SettingsStore.h"

#include <wx/string.h>

class wxTimer;

// The clipboard as the copy commands use it: writes text with verification and a retry, remembers
// the last text it copied and clears the clipboard later only while it still holds that text.
// Secrets are offered with the hint that tells clipboard managers not to keep them, and are never
// handed to a clipboard manager at all. Main thread only.
class ClipboardGuard
{
  public:
    // `timer` (not owned) is started one-shot at each verified copy; its event is to call
    // OnClipboardTimer. The clear delay is the setting Setting::ClipboardSeconds of `settings`, and
    // follows its changes.
    explicit ClipboardGuard(wxTimer* timer, SettingsStore& settings = Settings());
    ~ClipboardGuard();

    // Puts `text` on the clipboard and reads it back; on failure tries again after a second while
    // `attempts` allow, then shows a warning. `secret`: a password or a note.
    bool SetClipboardText(const wxString& text, int attempts, bool secret);

    // The timer's work: once the clear delay in force at the last copy has passed, clears the
    // clipboard if it still holds the last copied text.
    void OnClipboardTimer();

    // At the program's end: clears the clipboard if it still holds the last copied text, whether
    // or not the delay has passed.
    void ClearIfOurs();

    // The vault locks: clears the clipboard if it still holds the last copied text, and forgets that
    // text, so that no copy of it stays in memory.
    void ClearAndForget();

    // The clear delay of the next copy: the setting, until a test sets a shorter one (the setting's
    // next change replaces it).
    void SetClearSeconds(long seconds) { m_clearSeconds = seconds; }
    long ClearSeconds() const { return m_clearSeconds; }

    // Reads the clipboard's plain text; false when it cannot be opened or holds none.
    static bool ReadText(wxString& text);

  private:
    bool WriteOnce(const wxString& text, bool secret);
    void ClearOurText();

    wxTimer* m_timer;
    wxString m_lastCopied;
    long long m_copySeconds = 0;
    long m_clearSeconds;
    // The delay the timer was started with: a change of the setting applies from the next copy.
    long m_timerSeconds;
    SettingsStore::Subscription m_settingWatch;
};
