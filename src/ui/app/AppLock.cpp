// The application object's part in locking: the idle clock fed by every input event, the dialogs a
// lock must end first, the task windows it closes, and the Preferences window that sets the idle time.

#include "ui/app/App.h"

#include "platform/DesktopLockSignals.h"
#include "session/IdleLock.h"
#include "session/SettingsRegistry.h"
#include "ui/app/ModalDialogs.h"
#include "ui/dialogs/Frameedit.h"
#include "ui/dialogs/Frameexport.h"
#include "ui/dialogs/Preferences.h"
#include "ui/main/Frame.h"

#include <wx/timer.h>

namespace
{
// How often the idle clock is looked at.
constexpr int IdleCheckMilliseconds = 1000;

// Releases are left out because the press before them has already counted; pointer motion and the
// wheel count as input too.
bool IsInput(wxEventType type)
{
    return type == wxEVT_KEY_DOWN || type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN ||
           type == wxEVT_MIDDLE_DOWN || type == wxEVT_MOUSEWHEEL || type == wxEVT_MOTION;
}
} // namespace

void App::StartLockWatch()
{
    // Runs once the last dialog has closed, to take up a lock that had to wait. The frame is
    // looked up at that moment, since it may not exist then.
    m_modalDialogs = std::make_unique<ModalDialogs>(
        [this]
        {
            if (m_frame != nullptr)
                m_frame->LockIfPending();
        });
    m_idleClock.Input(IdleClock::Clock::now());
    ApplyIdleLockSetting();
    // A changed setting applies at once and restarts the idle time.
    m_idleLockSettingWatch = Setting::LockIdleMinutes.Subscribe([this] { ApplyIdleLockSetting(); });
    m_idleLockTimer = std::make_unique<wxTimer>(this);
    Bind(wxEVT_TIMER, &App::OnIdleLockTimer, this, m_idleLockTimer->GetId());
    m_idleLockTimer->Start(IdleCheckMilliseconds);
    WatchDesktopLock();
}

void App::WatchDesktopLock()
{
    // Ends the old watcher before the new one is built; assignment alone would construct the new
    // one while the old still lived.
    m_desktopLock.reset();
    m_desktopLock = std::make_unique<DesktopLockSignals>(
        [this](DesktopLockSignals::Reason)
        {
            if (m_frame != nullptr)
                m_frame->RequestLock();
        });
}

// Only notes the time. The result is the base class's, so events go on to their handlers as usual.
int App::FilterEvent(wxEvent& event)
{
    if (IsInput(event.GetEventType()))
        m_idleClock.Input(IdleClock::Clock::now());
    return wxApp::FilterEvent(event);
}

void App::OnIdleLockTimer(wxTimerEvent&)
{
    const auto now = IdleClock::Clock::now();
    if (m_frame == nullptr || !m_idleClock.Due(now))
        return;
    // Counted afresh, so that an unlocked vault gets the whole idle time again.
    m_idleClock.Input(now);
    m_frame->RequestLock();
}

void App::ApplyIdleLockSetting()
{
    SetIdleLockLimit(std::chrono::minutes(Setting::LockIdleMinutes.Get()));
}

// Counting restarts with the new limit: going from 30 minutes to 5 after 10 idle minutes locks 5
// minutes from now, not at once.
void App::SetIdleLockLimit(std::chrono::steady_clock::duration limit)
{
    m_idleClock.SetLimit(limit);
    m_idleClock.Input(IdleClock::Clock::now());
}

// A running progress window or an open modal dialog puts the lock off. Before StartLockWatch there
// is no dialog tracker, and only the progress window counts.
bool App::LockMustWait() const
{
    return GetTaskWindow(TaskKind::Progress) != nullptr || (m_modalDialogs && m_modalDialogs->AnyOpen());
}

void App::HoldDialogsForLock(bool held)
{
    if (!m_modalDialogs)
        return;
    // Held before ending: code that resumes when its dialog ends may open another, which must then
    // get Cancel.
    m_modalDialogs->Hold(held);
    if (held)
        m_modalDialogs->EndAll();
}

// Returns whether the edit window held unsaved changes. That is asked before DiscardInput, which
// empties the fields being compared. A progress window is not closed here; LockMustWait covers it.
bool App::CloseTaskWindowsForLock()
{
    bool discarded = false;
    if (auto* editor = dynamic_cast<Frameedit*>(GetTaskWindow(TaskKind::Edit)))
    {
        discarded = editor->HasUnsavedChanges();
        editor->DiscardInput();
        CloseTaskWindow(TaskKind::Edit);
    }
    if (auto* exporter = dynamic_cast<Frameexport*>(GetTaskWindow(TaskKind::Export)))
    {
        exporter->DiscardInput();
        CloseTaskWindow(TaskKind::Export);
    }
    CloseTaskWindow(TaskKind::Open);
    CloseTaskWindow(TaskKind::Preferences);
    CloseTaskWindow(TaskKind::Report);
    return discarded;
}

void App::OpenPreferencesWindow()
{
    OpenTaskWindow(TaskKind::Preferences,
                   [this] { return new Preferences([this](bool) { ClosePreferencesWindow(); }); });
}

void App::ClosePreferencesWindow()
{
    CloseTaskWindow(TaskKind::Preferences);
    RaiseMainWindow();
}
