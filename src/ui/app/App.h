#pragma once

#include "ui/app/ModalStack.h"

#include "session/IdleLock.h"
#include "session/SettingsStore.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <wx/app.h>

class ClipboardGuard;
class DesktopLockSignals;
class ModalDialogs;
class Account;
class DialogPrompts;
class Frame;
class SystemDescription;
class ThreadSend;
class Vault;
class wxEVENT;
class wxTimer;
class wxActivateEvent;
class wxTimerEvent;
class wxTopLevelWindow;
class wxWindow;
class wxWindowDestroyEvent;

// The kinds of task window that stand over the main window; at most one of each is open.
enum class TaskKind
{
    Progress,
    Export,
    Open,
    Edit,
    Preferences,
    Report
};

// The program's application object: brings up the settings, the service address, the main window and
// the workers in a fixed order, and opens and closes the task windows, which it stacks modally over the
// main window. Main thread only; the property store it sets up is Properties().
class App : public wxApp
{
  public:
    App();
    ~App() override;

    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    bool OnCmdLineHelp(wxCmdLineParser& parser) override;
    bool OnCmdLineError(wxCmdLineParser& parser) override;
    void OnUnhandledException() override;
    // Notes keyboard and mouse input in any of the program's windows, for the idle lock.
    int FilterEvent(wxEvent& event) override;

    // The request pool (with its receive and time-out pools); null outside OnInit..OnExit.
    ThreadSend* RequestPool() const { return m_requestPool.get(); }
    // Start and stop the request pool; the tests also stop it to see requests that cannot be queued.
    void StartRequestPool();
    void StopRequestPool();

    // The main window; null before OnInit has made it.
    Frame* MainFrame() const { return m_frame; }

    // Opens a task window of `kind` made by `create` (icon, centred, modal over the others, shown),
    // unless one of that kind is open already: then nothing happens and false is returned.
    bool OpenTaskWindow(TaskKind kind, const std::function<wxTopLevelWindow*()>& create);

    // Hides the task window of `kind`, takes it off the modal stack and destroys it when idle.
    void CloseTaskWindow(TaskKind kind);

    // The open task window of `kind`, or null.
    wxTopLevelWindow* GetTaskWindow(TaskKind kind) const;

    // The task windows stacked over the main window, most recent last.
    const std::vector<wxTopLevelWindow*>& ModalWindows() const { return m_modalStack.Windows(); }

    // Opens the open / log-in window for `request` (caller, id, "opendone"); nothing when one is open.
    void OpenOpenWindow(wxEVENT& request);
    // Shows the progress window; nothing when one is shown.
    void OpenProgressWindow();
    // The entry editor for `record`, answering the caller named in `request`; confirmed changes land in
    // `records` and `changed` refreshes the caller's lists.
    bool OpenEditWindow(wxEVENT& request, const Account& record, Vault* records = nullptr,
                        std::function<void()> changed = {});
    // The export window over `vault` (the vault on show), answering the caller named in `request`.
    bool OpenExportWindow(wxEVENT& request, const Vault* vault = nullptr);

    void CloseProgressWindow();
    void CloseExportWindow(); // and raises the main window
    void CloseEditWindow();   // and raises the main window

    // Run when the open window reports "opendone": moves the waiting log-in results into place, shows
    // the e-mail address, enables the main window's commands, closes the open window.
    void FinishOpen();

    void RaiseMainWindow();

    // A later start on this home handed over: the main window comes back if minimised, and the task
    // window in front of it (or the main window itself) is raised and activated.
    void ComeForward();

    // The security report over `vault`; `openEntry` opens an entry (by its id) in the editor.
    void OpenReportWindow(const Vault& vault, std::function<void(const wxString& id)> openEntry);
    void CloseReportWindow();

    // The Preferences window; nothing when it is open.
    void OpenPreferencesWindow();
    void ClosePreferencesWindow();

    // Locking. Whether a lock must wait: a request is in flight (the progress window is up) or a
    // modal dialog is open.
    bool LockMustWait() const;
    // Ends the open dialogs and, while `held`, answers new ones with Cancel, so that a requested lock
    // can follow.
    void HoldDialogsForLock(bool held);
    // Closes the editor, export, open, Preferences and security report windows for a lock, wiping
    // what was typed into them; true when the editor held unsaved changes.
    bool CloseTaskWindowsForLock();
    // The idle time after which the vault locks itself: from the setting (and again at each of its
    // changes), or set directly (the tests use seconds). Zero: never.
    void ApplyIdleLockSetting();
    void SetIdleLockLimit(std::chrono::steady_clock::duration limit);
    // Follows the desktop's signals to lock (screen locked, going to sleep) on the buses the
    // environment names now, in place of any earlier watch. Done once at the start.
    void WatchDesktopLock();
    const DesktopLockSignals* DesktopLock() const { return m_desktopLock.get(); }

    // The copy commands' clipboard with its clear timer; null outside OnInit..OnExit.
    ClipboardGuard* Clipboard() const { return m_clipboard.get(); }

  private:
    void ShowTaskWindow(wxTopLevelWindow* window);
    void OnTaskWindowDestroyed(wxWindowDestroyEvent& event);
    void ReapplyModality();
    void OnMainWindowActivated(wxActivateEvent& event);
    void RaiseTopTaskWindow();
    void OnClipboardTimer(wxTimerEvent& event);
    void OnIdleLockTimer(wxTimerEvent& event);
    void StartLockWatch();
    wxString DetermineBaseUrl() const;

    // Steps of the start and the end.
    void InstallCrashHandler();
    void CreateSystemDescription();
    void DeleteSystemDescription();
    void RunTrackingCookie(const wxString& fileName);
    void CheckClipboard();

    Frame* m_frame = nullptr;
    std::array<wxTopLevelWindow*, 6> m_taskWindows{};
    ModalStack<wxTopLevelWindow*> m_modalStack;
    std::unique_ptr<wxTimer> m_clipboardTimer;
    std::unique_ptr<ClipboardGuard> m_clipboard;
    std::unique_ptr<DialogPrompts> m_prompts;
    std::unique_ptr<SystemDescription> m_osDescription;
    std::unique_ptr<ThreadSend> m_requestPool;
    std::unique_ptr<ModalDialogs> m_modalDialogs;
    IdleClock m_idleClock;
    std::unique_ptr<wxTimer> m_idleLockTimer;
    SettingsStore::Subscription m_idleLockSettingWatch;
    std::unique_ptr<DesktopLockSignals> m_desktopLock;
};

wxDECLARE_APP(App);

// The application object, or null when the process runs without one (tests of a bare window).
App* RunningApp();

// The window that task windows and the program's dialogs stand over: the main window, or null when
// there is none (no application object, or before the main window exists).
wxWindow* TaskWindowParent();
