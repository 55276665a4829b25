#include "OpenWindowHarness.h"

#include "ground/PropertyStore.h"
#include "session/Login.h"
#include "support/GuiTestMain.h"
#include "ui/app/App.h"
#include "ui/dialogs/Frameopen.h"
#include "vault/Vault.h"
#include "vault/VaultParser.h"

#include <httplib.h>
#include <wx/dialog.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

TestCaller::TestCaller()
{
    Bind(wxEVT_BRIMEL, &TestCaller::Events, this, ReceiverFrame);
}

TestCaller::~TestCaller()
{
    Unbind(wxEVT_BRIMEL, &TestCaller::Events, this, ReceiverFrame);
}

void TestCaller::Events(wxEVENT& event)
{
    if (event.GetString("cmd") != "opendone")
        return;
    ++reports;
    action = event.GetString("action");
    // Taken once, before the branches: "parsexml" without data falls to the else branch and
    // finishes like a cancel. When the data does not parse, FinishOpen is not called.
    std::unique_ptr<SecureString> data = TakeOpenData(event);
    hadData = data != nullptr;
    if (action == "parsexml" && data)
    {
        Vault vault;
        parsed = ParseXml(std::string_view(data->c_str()), Properties().GetString("keyhextemp"), vault);
        accounts = vault.m_accounts.size();
        wxGetApp().CloseProgressWindow();
        if (parsed)
            wxGetApp().FinishOpen();
    }
    else
        wxGetApp().FinishOpen();
}

struct CannedService::Impl
{
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex lock;
    std::string document = "<korvatin rc=\"OK\"/>";
    int requests = 0;
};

CannedService::CannedService() : m_impl(std::make_unique<Impl>())
{
    m_impl->server.Post("/korvatin/api.php",
                        [this](const httplib::Request&, httplib::Response& response)
                        {
                            // Runs on a server thread while the test thread calls Answer or
                            // Requests, hence the lock.
                            std::lock_guard<std::mutex> guard(m_impl->lock);
                            ++m_impl->requests;
                            response.set_content(m_impl->document, "text/xml; charset=utf-8");
                        });
    m_impl->port = m_impl->server.bind_to_any_port("127.0.0.1");
    m_impl->thread = std::thread([this] { m_impl->server.listen_after_bind(); });
    // The socket listens from the bind on, so requests queue until the thread serves them.
}

CannedService::~CannedService()
{
    // stop makes listen_after_bind return; without it the join would wait forever.
    m_impl->server.stop();
    m_impl->thread.join();
}

void CannedService::Answer(const std::string& document)
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    m_impl->document = document;
}

std::string CannedService::BaseUrl() const
{
    return "http://localhost:" + std::to_string(m_impl->port) + "/";
}

int CannedService::Requests() const
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    return m_impl->requests;
}

DialogAnswerer::DialogAnswerer(std::function<int(wxDialog*)> answer) : m_answer(std::move(answer))
{
    Register();
}

DialogAnswerer::~DialogAnswerer()
{
    Unregister();
}

int DialogAnswerer::Enter(wxDialog* dialog)
{
    titles.push_back(dialog->GetTitle());
    wxWindow* open = wxGetApp().GetTaskWindow(TaskKind::Open);
    overOpenWindow.push_back(open != nullptr && dialog->GetParent() == open);
    // Any result but wxID_NONE keeps the dialog from being shown and becomes the return value of
    // its ShowModal.
    return m_answer(dialog);
}

Frameopen* OpenOpenWindow(TestCaller& caller)
{
    wxEVENT request;
    request.SetCallback(&caller, ReceiverFrame, "opendone");
    wxGetApp().OpenOpenWindow(request);
    GuiTest::Pump();
    return dynamic_cast<Frameopen*>(wxGetApp().GetTaskWindow(TaskKind::Open));
}

void CloseTaskWindows()
{
    for (TaskKind kind : {TaskKind::Progress, TaskKind::Export, TaskKind::Open, TaskKind::Edit})
        wxGetApp().CloseTaskWindow(kind);
    GuiTest::Pump();
}

std::string RunCapture(const std::vector<std::string>& command)
{
    RunningProgram program = StartProgram(command);
    std::string output;
    char buffer[256];
    ssize_t got;
    // Read to the end before waitpid: a child that fills the pipe blocks until someone reads, so
    // waiting first could hang both.
    while ((got = read(program.output, buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(got));
    close(program.output);
    waitpid(program.pid, nullptr, 0);
    return output;
}

RunningProgram StartProgram(const std::vector<std::string>& command)
{
    int ends[2];
    if (pipe(ends) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0)
    {
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        close(ends[1]);
        std::vector<char*> argv;
        for (const std::string& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        // execv does no PATH search, so the first part must be a path. It returns only on failure,
        // and _exit then skips the exit handlers inherited from the test process.
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent holds a write end, its reader gets no end of file.
    close(ends[1]);
    return {pid, ends[0]};
}

// prompts is declared before m_previous, so it is already built when its address is passed on.
RecordingScope::RecordingScope() : m_previous(SetPrompts(&prompts)) {}

RecordingScope::~RecordingScope()
{
    SetPrompts(m_previous);
}
