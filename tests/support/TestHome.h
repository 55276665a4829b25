#pragma once

#include <wx/string.h>

// Every test program runs in a private home: HOME, the XDG folders and TMPDIR point into a fresh
// temporary folder, so no test reads or writes the files of the person running the tests; the desktop
// keyring is switched off for the same reason.
namespace TestHome
{
// Creates the folder and sets the environment; called once by the test main.
void Enter();

// The private home's root folder.
wxString Root();

// A fresh, empty folder below the private home.
wxString NewFolder(const wxString& name);
} // namespace TestHome
