#include "ui/app/DialogPrompts.h"

#include "ui/app/App.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/thread.h>

namespace
{
// The window a question stands over: the task window on top, else the main window, so that the
// question comes up in front of what the user is looking at.
wxWindow* DialogParent()
{
    App* app = dynamic_cast<App*>(wxTheApp);
    if (app != nullptr && !app->ModalWindows().empty() && app->ModalWindows().back()->IsShown())
        return app->ModalWindows().back();
    return TaskWindowParent();
}

// A user name and a password for a server or proxy that asks for them.
class DialogCredentials : public wxDialog
{
  public:
    explicit DialogCredentials(const wxString& message)
        : wxDialog(DialogParent(), wxID_ANY, _("Authentication Required"), wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE)
    {
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(new wxStaticText(this, wxID_ANY, message), 0, wxALL, 10);
        auto* grid = new wxFlexGridSizer(2, 8, 8);
        grid->AddGrowableCol(1);
        grid->Add(new wxStaticText(this, wxID_ANY, _("User name:")), 0, wxALIGN_CENTER_VERTICAL);
        m_user = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(260, -1), 0,
                                wxDefaultValidator, "user");
        grid->Add(m_user, 1, wxEXPAND);
        grid->Add(new wxStaticText(this, wxID_ANY, _("Password:")), 0, wxALIGN_CENTER_VERTICAL);
        m_password = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(260, -1),
                                    wxTE_PASSWORD, wxDefaultValidator, "password");
        grid->Add(m_password, 1, wxEXPAND);
        column->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
        column->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
        SetSizerAndFit(column);
        CentreOnScreen();
        m_user->SetFocus();
    }

    wxString User() const { return m_user->GetValue(); }
    wxString Password() const { return m_password->GetValue(); }

  private:
    wxTextCtrl* m_user;
    wxTextCtrl* m_password;
};

// Runs `ask` on the main thread and waits for it; `cancelled` is the answer when the program ends
// before the question was answered. The question owns its data, so a worker that gave up leaves
// nothing dangling behind.
template <typename Answer>
Answer AskOnMainThread(const std::atomic<bool>& shutdown, std::function<Answer()> ask, Answer cancelled)
{
    if (wxIsMainThread())
        return ask();
    if (shutdown.load() || wxTheApp == nullptr)
        return cancelled;

    struct Waiting
    {
        std::mutex lock;
        std::condition_variable answered;
        bool done = false;
        Answer answer;
    };
    auto waiting = std::make_shared<Waiting>();
    waiting->answer = cancelled;
    wxTheApp->CallAfter(
        [waiting, ask]
        {
            Answer answer = ask();
            std::lock_guard<std::mutex> guard(waiting->lock);
            waiting->answer = answer;
            waiting->done = true;
            waiting->answered.notify_all();
        });

    std::unique_lock<std::mutex> guard(waiting->lock);
    while (!waiting->done)
    {
        // Looks up now and then in case the program ends and the question is never shown.
        waiting->answered.wait_for(guard, std::chrono::milliseconds(200));
        if (!waiting->done && shutdown.load())
            return cancelled;
    }
    return waiting->answer;
}

struct Credentials
{
    bool given = false;
    wxString user;
    wxString password;
};
} // namespace

int DialogPrompts::MessageBox(const wxString& message, const wxString& caption, long style)
{
    return AskOnMainThread<int>(
        m_shutdown,
        [message, caption, style] { return wxMessageBox(message, caption, style, DialogParent()); },
        (style & wxYES_NO) ? wxNO : wxCANCEL);
}

bool DialogPrompts::AskPassword(const wxString& message, const wxString& caption, wxString& password)
{
    Credentials answer = AskOnMainThread<Credentials>(
        m_shutdown,
        [message, caption]
        {
            Credentials result;
            wxPasswordEntryDialog dialog(DialogParent(), message, caption);
            if (dialog.ShowModal() == wxID_OK)
            {
                result.given = true;
                result.password = dialog.GetValue();
            }
            return result;
        },
        Credentials());
    if (answer.given)
        password = answer.password;
    return answer.given;
}

bool DialogPrompts::AskCredentials(const wxString& message, wxString& user, wxString& password)
{
    Credentials answer = AskOnMainThread<Credentials>(
        m_shutdown,
        [message]
        {
            Credentials result;
            DialogCredentials dialog(message);
            if (dialog.ShowModal() == wxID_OK)
            {
                result.given = true;
                result.user = dialog.User();
                result.password = dialog.Password();
            }
            return result;
        },
        Credentials());
    if (answer.given)
    {
        user = answer.user;
        password = answer.password;
    }
    return answer.given;
}

void DialogPrompts::Shutdown()
{
    m_shutdown.store(true);
}
