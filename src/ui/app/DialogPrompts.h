#pragma once

#include "ground/UserPrompts.h"

#include <atomic>

// The window program's prompts: toolkit message boxes and password dialogs without a parent window.
// Questions asked from a worker thread are shown on the main thread, and the worker waits for the
// answer.
class DialogPrompts : public UserPrompts
{
  public:
    int MessageBox(const wxString& message, const wxString& caption, long style) override;
    bool AskPassword(const wxString& message, const wxString& caption, wxString& password) override;
    bool AskCredentials(const wxString& message, wxString& user, wxString& password) override;

    // The program is ending: workers still waiting for an answer get "cancel", and no new question
    // from a worker is shown.
    void Shutdown();

  private:
    std::atomic<bool> m_shutdown{false};
};
