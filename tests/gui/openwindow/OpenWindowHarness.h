#pragma once

#include "messaging/Event.h"
#include "messaging/Receivers.h"
#include "support/RecordingPrompts.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/event.h>
#include <wx/modalhook.h>

class Frameopen;

// Stands in for the main window: the caller of the open window. It receives "opendone", parses
// "parsexml" data with ParseXml and finishes the open as the main window does.
class TestCaller : public wxEvtHandler
{
  public:
    TestCaller();
    ~TestCaller() override;

    void Events(wxEVENT& event);

    int reports = 0;
    wxString action;
    bool hadData = false;
    bool parsed = false;
    std::size_t accounts = 0;

  private:
    LiveReceiver m_receiver{this};
};

// A service that answers every request with the document set by the test, on 127.0.0.1.
class CannedService
{
  public:
    CannedService();
    ~CannedService();
    void Answer(const std::string& document);
    std::string BaseUrl() const;
    int Requests() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Answers the modal dialogs shown while it lives: `answer` fills the dialog and gives the result id.
class DialogAnswerer : public wxModalDialogHook
{
  public:
    explicit DialogAnswerer(std::function<int(wxDialog*)> answer);
    ~DialogAnswerer() override;
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
    std::vector<wxString> titles;
    // Per dialog: whether it stood over the open window (its parent).
    std::vector<bool> overOpenWindow;

  private:
    std::function<int(wxDialog*)> m_answer;
};

// Opens the open window over the main window for `caller` and returns it.
Frameopen* OpenOpenWindow(TestCaller& caller);

// Closes every task window and runs the deferred destruction.
void CloseTaskWindows();

// Makes the Caller's prompts the recording ones while alive.
class RecordingScope
{
  public:
    RecordingScope();
    ~RecordingScope();
    RecordingPrompts prompts;

  private:
    UserPrompts* m_previous;
};
