#include "OpenWindowHarness.h"

#include "ground/AppProperties.h"
#include "ground/PropertyStore.h"
#include "session/Login.h"
#include "support/GuiTestMain.h"
#include "ui/app/App.h"
#include "ui/dialogs/Frameopen.h"
#include "vault/Vault.h"
#include "vault/VaultParser.h"

#include <httplib.h>
#include <wx/combobox.h>
#include <wx/dialog.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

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
    // The data belongs to this handler and is freed when it returns; only the flags and the
    // account count outlive the event.
    std::unique_ptr<SecureString> data = TakeOpenData(event);
    hadData = data != nullptr;
    if (action == "parsexml" && data)
    {
        Vault vault;
        parsed = ParseXml(std::string_view(data->c_str()), AppProperty::PendingVaultKey.Get(), vault);
        accounts = vault.m_accounts.size();
        wxGetApp().CloseProgressWindow();
        // A failed parse closes the progress window but does not finish the open. A "parsexml"
        // without data takes the other branch, which does finish it.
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
    // Guards `document` and `requests`, which the server's threads and the test both use; mutable
    // so that the const Requests() can take it.
    mutable std::mutex lock;
    std::string document = "<korvatin rc=\"OK\"/>";
    int requests = 0;
};

CannedService::CannedService() : m_impl(std::make_unique<Impl>())
{
    m_impl->server.Post("/korvatin/api.php",
                        [this](const httplib::Request&, httplib::Response& response)
                        {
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
    // The thread sits in listen_after_bind until the server stops, so joining first would wait for
    // ever.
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
    // Without the null check, a dialog with no parent would count as standing over the open window
    // when none exists.
    overOpenWindow.push_back(open != nullptr && dialog->GetParent() == open);
    // wxID_NONE lets the dialog be shown as usual; another value becomes the result of ShowModal
    // without showing it.
    return m_answer(dialog);
}

Frameopen* OpenOpenWindow(TestCaller& caller)
{
    wxEVENT request;
    request.SetCallback(&caller, ReceiverFrame, "opendone");
    wxGetApp().OpenOpenWindow(request);
    GuiTest::Pump();
    // Null when no open window exists or it has another type; the wait is then skipped and the
    // caller gets null.
    auto* window = dynamic_cast<Frameopen*>(wxGetApp().GetTaskWindow(TaskKind::Open));
    // The window manager activates the window a moment after it is shown, and the e-mail field's
    // focus then clears its marker: a test acts only once that has happened (or two seconds passed).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (window != nullptr && std::chrono::steady_clock::now() < limit)
    {
        const wxWindow* focus = wxWindow::FindFocus();
        const wxWindow* field = window->EmailField();
        // A composite control may give the focus to its inner text child, so a direct child of the
        // field counts too.
        if (focus != nullptr && (focus == field || focus->GetParent() == field))
            break;
        GuiTest::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    GuiTest::Pump();
    return window;
}

void CloseTaskWindows()
{
    for (TaskKind kind : {TaskKind::Progress, TaskKind::Export, TaskKind::Open, TaskKind::Edit})
        wxGetApp().CloseTaskWindow(kind);
    GuiTest::Pump();
}

// `prompts` is declared before m_previous, so it is already built when its address is handed over.
// Nested scopes must end in reverse order, or a pointer to destroyed prompts could be put back.
RecordingScope::RecordingScope() : m_previous(SetPrompts(&prompts)) {}

RecordingScope::~RecordingScope()
{
    SetPrompts(m_previous);
}
