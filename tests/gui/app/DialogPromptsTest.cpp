/*
 * Checks that DialogPrompts puts its questions over the right window, passes the answers back and
 * serves callers on other threads. A hook answers each dialog before it is shown, so nothing
 * blocks, and records title, parent and thread for the checks. A question from a worker is run by
 * the main thread's event loop while the worker waits, so the main thread has to pump or call
 * Shutdown before it joins the worker.
 */
#include "support/GuiTestMain.h"

#include "ui/app/App.h"
#include "ui/app/DialogPrompts.h"
#include "ui/main/Frame.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/thread.h>

#include <atomic>
#include <thread>

namespace
{
// Answers every modal dialog at once: fills the text fields it knows and returns `button`.
class Answerer : public wxModalDialogHook
{
  public:
    explicit Answerer(int button) : m_button(button) { Register(); }
    ~Answerer() override { Unregister(); }

    wxString user = "proxyuser";
    wxString password = "pr0xy secret";
    std::vector<wxString> titles;
    // Falls to false at the first dialog on another thread and stays so. It is also true when no
    // dialog came, so the worker test counts the titles too.
    bool onMainThread = true;
    std::vector<wxWindow*> parents;

  protected:
    // The text is filled in even when the button is Cancel, so a test can show that a cancelled
    // prompt leaves the caller's string alone.
    int Enter(wxDialog* dialog) override
    {
        onMainThread = onMainThread && wxIsMainThread();
        titles.push_back(dialog->GetTitle());
        parents.push_back(dialog->GetParent());
        if (auto* entry = dynamic_cast<wxTextEntryDialog*>(dialog))
            entry->SetValue(password);
        if (auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindowByName("user")))
            field->SetValue(user);
        if (auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindowByName("password")))
            field->SetValue(password);
        return m_button;
    }
    void Exit(wxDialog*) override {}

  private:
    int m_button;
};

// A question stands over what the user looks at: the task window on top, else the main window.
TEST(DialogPromptsTest, QuestionsStandOverTheWindowOnTop)
{
    DialogPrompts prompts;
    wxString password;
    wxString user;
    Answerer answerer(wxID_OK);
    prompts.MessageBox("Done.", "Message", wxOK);
    prompts.AskPassword("Please Enter Your Korvatin Master Password",
                        "This Action Requires a Password Reprompt", password);
    wxGetApp().OpenProgressWindow();
    GuiTest::Pump();
    wxWindow* progress = wxGetApp().GetTaskWindow(TaskKind::Progress);
    ASSERT_NE(progress, nullptr);
    prompts.AskCredentials("The proxy asks for a user name.", user, password);
    prompts.MessageBox("Done.", "Message", wxOK);
    wxGetApp().CloseProgressWindow();
    GuiTest::Pump();
    // Two questions came before the progress window opened, two while it was on top.
    std::vector<wxWindow*> expected = {wxGetApp().MainFrame(), wxGetApp().MainFrame(), progress, progress};
    EXPECT_EQ(answerer.parents, expected);
}

TEST(DialogPromptsTest, MessageBoxAnswersWithTheButtonChosen)
{
    DialogPrompts prompts;
    {
        Answerer answerer(wxID_CANCEL);
        // The hook returns the dialog id wxID_CANCEL, while MessageBox must return the button flag
        // wxCANCEL.
        EXPECT_EQ(prompts.MessageBox("Proceed?", "Are You Sure?", wxOK | wxCANCEL | wxICON_WARNING),
                  wxCANCEL);
        ASSERT_EQ(answerer.titles.size(), 1u);
        EXPECT_EQ(answerer.titles[0], "Are You Sure?");
    }
    Answerer answerer(wxID_OK);
    EXPECT_EQ(prompts.MessageBox("Done.", "Message", wxOK | wxICON_INFORMATION), wxOK);
}

TEST(DialogPromptsTest, AskPasswordReturnsTheEnteredText)
{
    DialogPrompts prompts;
    wxString password;
    {
        Answerer answerer(wxID_OK);
        ASSERT_TRUE(prompts.AskPassword("Master password", "Reprompt", password));
        EXPECT_EQ(password, "pr0xy secret");
    }
    Answerer cancel(wxID_CANCEL);
    password = "unchanged";
    EXPECT_FALSE(prompts.AskPassword("Master password", "Reprompt", password));
    EXPECT_EQ(password, "unchanged");
}

TEST(DialogPromptsTest, CredentialsAskedFromAWorkerAreAnsweredOnTheMainThread)
{
    DialogPrompts prompts;
    Answerer answerer(wxID_OK);
    // Read by the main thread while the worker runs, hence atomic; the plain variables are read
    // only after the join.
    std::atomic<bool> finished{false};
    bool given = false;
    wxString user;
    wxString password;
    std::thread worker(
        [&]
        {
            given = prompts.AskCredentials("The proxy asks for a user name and password.", user, password);
            finished = true;
        });
    // Joining without pumping would hang: the worker waits for the main thread to put the
    // question.
    EXPECT_TRUE(GuiTest::PumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_TRUE(given);
    EXPECT_EQ(user, "proxyuser");
    EXPECT_EQ(password, "pr0xy secret");
    EXPECT_TRUE(answerer.onMainThread);
    EXPECT_EQ(answerer.titles.size(), 1u);
}

TEST(DialogPromptsTest, AWaitingWorkerGivesUpWhenTheProgramEnds)
{
    DialogPrompts prompts;
    Answerer answerer(wxID_OK);
    std::atomic<bool> finished{false};
    // Starts true so that only the refusal can make it false.
    bool given = true;
    std::thread worker(
        [&]
        {
            // Both strings end with the worker, so the queued question must not write to them when
            // the last Pump runs it.
            wxString user;
            wxString password;
            given = prompts.AskCredentials("never shown", user, password);
            finished = true;
        });
    // The main thread does not pump: the question stays queued while the program ends.
    prompts.Shutdown();
    // Nothing orders the worker's question and Shutdown, so the call must return false whichever
    // comes first; otherwise the join would hang.
    worker.join();
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(given);
    GuiTest::Pump(); // the queued question runs now and answers nobody
}
} // namespace
