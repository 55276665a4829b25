#pragma once

#include <chrono>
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

// The command line of a desktop file's "Exec=" key for opening `url`, read by the Desktop Entry rules:
// escapes, double-quoted arguments, "%u" / "%U" become the URL (appended when neither stands there),
// "%%" a percent sign, and every other field code is dropped. Empty when there is no "Exec=" key, when
// its first word names no program (empty, or a field code) and when a quote is left open.
std::vector<std::string> DesktopExecCommand(const std::string& desktopFileText, const std::string& url);

// The command that opens `url` in the browser named by the desktop associations, or nothing.
std::optional<std::vector<std::string>> FindWebBrowser(const std::string& url);

// How long a started browser is watched for an early failure before it counts as started.
inline constexpr std::chrono::milliseconds BrowserStartWatch{700};
