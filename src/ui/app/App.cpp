#include "ui/app/App.h"

#include "crypto/KeySchedules.h"
#include "ground/AppProperties.h"
#include "messaging/ThreadSend.h"
#include "net/ReportSend.h"
#include "platform/ConfigValue.h"
#include "platform/Debugger.h"
#include "platform/DesktopLockSignals.h"
#include "session/BaseUrl.h"
#include "session/CommandLine.h"
#include "session/CrashHandler.h"
#include "session/FailureNotices.h"
#include "session/LaunchBrowser.h"
#include "session/Login.h"
#include "session/PendingOpen.h"
#include "session/SettingsStore.h"
#include "session/SystemDescription.h"
#include "session/TrackingCookie.h"
#include "ui/app/AppIcon.h"
#include "ui/app/DialogPrompts.h"
#include "ui/app/ModalDialogs.h"
#include "ui/dialogs/Frameedit.h"
#include "ui/dialogs/Frameexport.h"
#include "ui/dialogs/Frameopen.h"
#include "ui/dialogs/Frameprogress.h"
#include "ui/main/ClipboardGuard.h"
#include "ui/main/Frame.h"
#include "ui/main/SecurityReportWindow.h"

#include <wx/cmdline.h>

#include <exception>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace
{
std::size_t SlotOf(TaskKind kind)
{
    return static_cast<std::size_t>(kind);
}

ModalStack<wxTopLevelWindow*>::Actions TopLevelModality()
{
    ModalStack<wxTopLevelWindow*>::Actions actions;
    // Making a window modal disables every other top-level window; undoing it enables them all again.
    actions.setModal = [](wxTopLevelWindow* window, bool modal)
    {
        wxEnableTopLevelWindows(!modal);
        if (modal)
            window->Enable(true);
    };
    actions.raise = [](wxTopLevelWindow* window) { window->Raise(); };
    return actions;
}
} // namespace

App::App() : m_modalStack(TopLevelModality()) {}

App::~App()
{
    if (m_prompts)
    {
        m_prompts->Shutdown();
        SetPrompts(nullptr);
    }
}

bool App::OnInit()
{
    m_prompts = std::make_unique<DialogPrompts>();
    SetPrompts(m_prompts.get());
    FailureNotices::Install();

    m_frame = nullptr;
    m_taskWindows.fill(nullptr);
    AppProperty::AppName.Set("brimel");
    AppProperty::AppVersion.Set(BRIMEL_VERSION);
    InstallCrashHandler();
    Settings().Load();
    CreateSystemDescription();
    wxImage::AddHandler(new wxXPMHandler);

    // The clipboard work starts and stops the timer; its ticks check the clipboard.
    m_clipboardTimer = std::make_unique<wxTimer>(this);
    Bind(wxEVT_TIMER, &App::OnClipboardTimer, this, m_clipboardTimer->GetId());
    m_clipboard = std::make_unique<ClipboardGuard>(m_clipboardTimer.get());

    SetDefaultBrowserLaunch([](const wxString& url)
                            { return wxLaunchDefaultBrowser(url, wxBROWSER_NEW_WINDOW); });
    StartRequestPool();
    // libcurl has no process-wide offline state to clear, so the base URL is all there is to set up.
    AppProperty::BaseUrl.Set(DetermineBaseUrl());
    InstallReportSender(&SystemDescription::Current);
    // A process that follows a crash reports it now; one that only came to report ends here, before
    // it counts as a run.
    CrashHandler::RunAfterCrash();
    RunTrackingCookie("korvatinbrimel.id");

    // Parses the command line; false after the usage text or an unknown switch.
    if (!wxApp::OnInit())
        return false;

    m_frame = new Frame();
    m_frame->SetIcon(IconFrame());
    m_frame->Maximize(true);
    m_frame->Show(true);
    SetTopWindow(m_frame);
    m_frame->Bind(wxEVT_ACTIVATE, &App::OnMainWindowActivated, this);
    StartLockWatch();

    wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
    m_frame->OnMenuOpen(open);
    return true;
}

int App::OnExit()
{
    // Workers waiting for an answer from a dialog give up first, so that the pool can stop.
    if (m_prompts)
        m_prompts->Shutdown();
    StopRequestPool();
    EndKeyDerivations();
    m_clipboard.reset();
    m_clipboardTimer.reset();
    m_idleLockTimer.reset();
    m_desktopLock.reset();
    m_modalDialogs.reset();
    DeleteSystemDescription();
    ForgetKeySchedules();
    return 0;
}

void App::OnInitCmdLine(wxCmdLineParser& parser)
{
    DescribeCommandLine(parser);
}

bool App::OnCmdLineHelp(wxCmdLineParser& parser)
{
    // Help that was asked for is a success; the toolkit prints it and stops the start.
    SetCommandLineExit(CommandLineHelpStatus);
    return wxApp::OnCmdLineHelp(parser);
}

bool App::OnCmdLineError(wxCmdLineParser& parser)
{
    SetCommandLineExit(CommandLineUsageErrorStatus);
    return wxApp::OnCmdLineError(parser);
}

bool App::OnCmdLineParsed(wxCmdLineParser& parser)
{
    // The toolkit's own handling only knows switches ("verbose") that this program does not declare.
    ApplyCommandLine(parser);
    return true;
}

wxString App::DetermineBaseUrl() const
{
    return ChooseBaseUrl(ConfigValue::Read("URLPrefix2"), ServiceDomain(), IsDebuggerAttached());
}

bool App::OpenTaskWindow(TaskKind kind, const std::function<wxTopLevelWindow*()>& create)
{
    wxTopLevelWindow*& slot = m_taskWindows[SlotOf(kind)];
    if (slot != nullptr)
        return false;
    wxTopLevelWindow* window = create();
    if (window == nullptr)
        return false;
    slot = window;
    window->Bind(wxEVT_DESTROY, &App::OnTaskWindowDestroyed, this);
    ShowTaskWindow(window);
    return true;
}

void App::ShowTaskWindow(wxTopLevelWindow* window)
{
    window->SetIcon(IconFrame());
    window->CentreOnScreen(wxBOTH);
    m_modalStack.Push(window);
    window->Show(true);
    // Asks the window manager to activate it, now that it is shown.
    window->Raise();
}

void App::CloseTaskWindow(TaskKind kind)
{
    wxTopLevelWindow*& slot = m_taskWindows[SlotOf(kind)];
    wxTopLevelWindow* window = slot;
    if (window == nullptr)
        return;
    slot = nullptr;
    window->Hide();
    m_modalStack.Remove(window);
    window->Unbind(wxEVT_DESTROY, &App::OnTaskWindowDestroyed, this);
    window->Destroy();
}

wxTopLevelWindow* App::GetTaskWindow(TaskKind kind) const
{
    return m_taskWindows[SlotOf(kind)];
}

// A task window destroyed by other means than CloseTaskWindow leaves its slot and the stack; the
// remaining windows get their modality back once the dying one is gone.
void App::OnTaskWindowDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    for (wxTopLevelWindow*& slot : m_taskWindows)
    {
        if (slot != nullptr && event.GetEventObject() == slot)
        {
            m_modalStack.Forget(slot);
            slot = nullptr;
            CallAfter(&App::ReapplyModality);
        }
    }
}

// The window manager may activate the main window after a task window came up (the main window is
// mapped late once maximised, or the user clicks it); the task window on top comes forward again.
void App::OnMainWindowActivated(wxActivateEvent& event)
{
    event.Skip();
    if (event.GetActive() && !m_modalStack.Windows().empty())
        CallAfter([this] { RaiseTopTaskWindow(); });
}

void App::RaiseTopTaskWindow()
{
    const std::vector<wxTopLevelWindow*>& windows = m_modalStack.Windows();
    if (!windows.empty() && windows.back()->IsShown())
        windows.back()->Raise();
}

void App::ReapplyModality()
{
    wxEnableTopLevelWindows(true);
    m_modalStack.Reapply();
}

void App::OpenOpenWindow(wxEVENT& request)
{
    OpenTaskWindow(TaskKind::Open, [&request] { return new Frameopen(request); });
}

void App::OpenProgressWindow()
{
    OpenTaskWindow(TaskKind::Progress, [] { return new Frameprogress(); });
}

void App::CloseProgressWindow()
{
    CloseTaskWindow(TaskKind::Progress);
    // A lock that waited for the request follows once its reply has been handled.
    if (m_frame != nullptr)
        CallAfter(
            [this]
            {
                if (m_frame != nullptr)
                    m_frame->LockIfPending();
            });
}

bool App::OpenEditWindow(wxEVENT& request, const Account& record, Vault* records,
                         std::function<void()> changed)
{
    return OpenTaskWindow(TaskKind::Edit,
                          [&] { return new Frameedit(request, record, records, std::move(changed)); });
}

bool App::OpenExportWindow(wxEVENT& request, const Vault* vault)
{
    return OpenTaskWindow(TaskKind::Export, [&] { return new Frameexport(request, vault); });
}

void App::OpenReportWindow(const Vault& vault, std::function<void(const wxString&)> openEntry)
{
    OpenTaskWindow(
        TaskKind::Report, [&]
        { return new SecurityReportWindow(vault, std::move(openEntry), [this] { CloseReportWindow(); }); });
}

void App::CloseReportWindow()
{
    CloseTaskWindow(TaskKind::Report);
    RaiseMainWindow();
}

void App::CloseExportWindow()
{
    CloseTaskWindow(TaskKind::Export);
    RaiseMainWindow();
}

void App::CloseEditWindow()
{
    CloseTaskWindow(TaskKind::Edit);
    RaiseMainWindow();
}

void App::FinishOpen()
{
    PendingOpenResult result = TakePendingOpen(Properties());
    if (m_frame != nullptr && result.showEmail)
        m_frame->ShowOpenedAs(result.email, result.notice);
    if (m_frame != nullptr && result.dataLoaded)
        m_frame->EnableCommands(true, result.editing);
    CloseTaskWindow(TaskKind::Open);
    RaiseMainWindow();
}

App* RunningApp()
{
    return dynamic_cast<App*>(wxTheApp);
}

wxWindow* TaskWindowParent()
{
    App* app = RunningApp();
    return app != nullptr ? app->MainFrame() : nullptr;
}

void App::RaiseMainWindow()
{
    if (m_frame != nullptr)
        m_frame->Raise();
}

void App::ComeForward()
{
    if (m_frame == nullptr)
        return;
    if (m_frame->IsIconized())
        m_frame->Iconize(false);
    const std::vector<wxTopLevelWindow*>& windows = m_modalStack.Windows();
    if (!windows.empty() && windows.back()->IsShown())
        windows.back()->Raise();
    else
        m_frame->Raise();
}

void App::OnClipboardTimer(wxTimerEvent&)
{
    CheckClipboard();
}

void App::InstallCrashHandler()
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argv[i].utf8_string());
    CrashHandler::Install(true, arguments);
}

void App::CreateSystemDescription()
{
    m_osDescription = std::make_unique<SystemDescription>();
}

void App::DeleteSystemDescription()
{
    m_osDescription.reset();
}

// The toolkit would catch an exception that escapes an event handler and end quietly; the crash
// handler's terminate handler writes the dump and restarts instead.
void App::OnUnhandledException()
{
    std::terminate();
}

void App::StartRequestPool()
{
    m_requestPool = std::make_unique<ThreadSend>();
}

void App::StopRequestPool()
{
    m_requestPool.reset();
}

void App::RunTrackingCookie(const wxString& fileName)
{
    TrackingCookie(fileName);
}

void App::CheckClipboard()
{
    if (m_clipboard)
        m_clipboard->OnClipboardTimer();
}
