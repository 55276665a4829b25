#pragma once

#include "DevserverTestSupport.h"

#include "ui/app/App.h"
#include "ui/main/Frame.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxButton;
class wxRadioButton;

// Drives the program's real windows as a person does: commands from the main window's menu, text
// typed into named controls, buttons pressed, message boxes answered, and checks what the windows
// show. Each story runs against its own development service with the demo seed.
namespace Story
{
inline const char* const DemoEmail = "demo@example.com"; // password: DemoPassword of the seed

// One message box or dialog as the user saw it.
struct Shown
{
    wxString m_title;
    wxString m_message;
};

// Answers the program's modal dialogs while it lives. Each dialog takes the next queued answer;
// with none queued it is answered with OK. A password dialog gets the queued text typed in.
class Answers : public wxModalDialogHook
{
  public:
    Answers();
    ~Answers() override;
    void QueueButton(int id);
    void QueuePassword(const wxString& password);
    const std::vector<Shown>& Seen() const { return m_seen; }
    bool SawMessage(const wxString& part) const;
    // Every title and message seen, for a failure's explanation.
    std::string Transcript() const;

  protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

  private:
    struct Answer
    {
        int m_id;
        wxString m_text;
    };
    std::deque<Answer> m_queue;
    std::vector<Shown> m_seen;
};

class Fixture : public testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    static Frame* Main() { return wxGetApp().MainFrame(); }

    // A named control of `window`, or a failed test.
    template <typename T> static T* Control(wxWindow* window, const char* name)
    {
        T* control = window != nullptr ? dynamic_cast<T*>(wxWindow::FindWindowByName(name, window)) : nullptr;
        EXPECT_NE(control, nullptr) << "no control " << name;
        return control;
    }
    static wxListCtrl* Sites() { return Control<wxListCtrl>(Main(), "sites"); }
    static wxListCtrl* Groups() { return Control<wxListCtrl>(Main(), "groups"); }

    // A menu or tool command of the main window.
    static void Command(int id);
    static void Click(wxButton* button);
    // Selects a radio button as a click does (its handler runs).
    static void Choose(wxRadioButton* radio);
    static wxTopLevelWindow* TaskWindow(TaskKind kind) { return wxGetApp().GetTaskWindow(kind); }
    // Waits until the task window of `kind` has gone (or a message box came).
    bool WaitClosed(TaskKind kind);

    // Waits until the window titled `title` stands in front and is active (or a generous limit passes).
    static testing::AssertionResult InFront(const std::string& title);
    // Sends real key events to the focused window with xdotool while the windows run.
    static bool Keys(const std::vector<std::string>& arguments);

    // Logs in through the open window (ticking "Remember my email" when `remember`); false when the
    // window stays open.
    bool LogIn(const wxString& email, const wxString& password, bool remember = false);
    // Opens a local data file through the open window; an empty `email` keeps the one shown.
    bool OpenFile(const wxString& email, const wxString& password, const wxString& path);
    bool PressOpen(wxTopLevelWindow* window);

    // The column of the site list with `heading`.
    static int SiteColumn(const wxString& heading);
    static std::vector<wxString> SiteColumnTexts(const wxString& heading);
    static std::vector<wxString> SiteNames(); // sorted
    static long SiteRow(const wxString& name);
    static void SelectSites(const std::vector<wxString>& names);
    static wxString StatusText(int field);

    // The commands of the requests the service received in this test, in order.
    std::vector<std::string> Requests() const;

    // The vault as the service stores it now.
    Vault Stored();
    static const Account* FindByName(const Vault& vault, const wxString& name);
    // Names of the demo seed's entries, sorted.
    static std::vector<wxString> SeedNames();

    static wxString Home();

    std::unique_ptr<DevserverTest::ServerProcess> m_server;
    std::string m_requestLog;
    std::unique_ptr<Answers> m_answers;
};
// A story on the desktop, under the window manager, with the main window maximised as the program
// shows it at the start of a session.
class DesktopFixture : public Fixture
{
  protected:
    void SetUp() override;
};
} // namespace Story
