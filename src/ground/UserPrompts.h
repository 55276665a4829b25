#pragma once

#include <wx/defs.h>
#include <wx/string.h>

// What core code may ask of the person in front of the program. The window program answers with
// dialogs, brimel-cli with the terminal, tests with a scripted recorder. Core code never includes a
// window header; it asks through the installed prompts.
class UserPrompts
{
  public:
    virtual ~UserPrompts() = default;

    // A modal message box without a parent window. `style` takes the toolkit's flags (wxOK, wxCANCEL,
    // wxYES_NO, wxICON_ERROR, wxICON_WARNING, wxICON_INFORMATION); the result is the button chosen
    // (wxOK, wxCANCEL, wxYES, wxNO). Called on the main thread.
    virtual int MessageBox(const wxString& message, const wxString& caption, long style) = 0;

    // Asks for a password without echo. False when the person cancelled. Called on the main thread.
    virtual bool AskPassword(const wxString& message, const wxString& caption, wxString& password) = 0;

    // Asks for a user name and password for a server or proxy that demands them. May be called from a
    // worker thread; the implementation answers on the main thread and the caller waits. False when the
    // person dismissed the request.
    virtual bool AskCredentials(const wxString& message, wxString& user, wxString& password) = 0;
};

// The prompts in use. Until a program installs its own, messages go to standard error and every
// question is answered "cancel".
UserPrompts& Prompts();

// Installs `prompts` (not owned; it must outlive its use) and returns the previous ones. Null restores
// the standard-error prompts.
UserPrompts* SetPrompts(UserPrompts* prompts);
