#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

// Opens a web page of the service in the user's browser. First the program the desktop associates
// with web pages (xdg-mime, then the desktop file's program), started with the URL as its one
// argument; then the toolkit's default-browser launch (installed by the window program); as a last
// resort a message box with the URL on its last line. Always true: the user was served one way or
// another. No shell is ever involved.
bool LaunchBrowser(const wxString& url);

// The toolkit's default-browser launch, installed by the window program (true when it worked).
void SetDefaultBrowserLaunch(std::function<bool(const wxString&)> launch);

// The program of a desktop file's "Exec=" line: its first word, without quotes; empty when none.
std::string DesktopExecProgram(const std::string& desktopFileText);

// The browser's executable named by the desktop associations, or nothing.
std::optional<std::string> FindWebBrowser();
