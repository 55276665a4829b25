/*
 * Opens an address by trying three ways in turn: the browser named by the desktop's file
 * associations, then the launch function that was set, and last a message box with the address.
 * For the first, xdg-mime is run and its output names a desktop file; that file is looked up in
 * the application folders, and its Exec line gives the program. A lookup that fails answers empty,
 * which moves the search on to the next candidate.
 */
#include "app/LaunchBrowser.h"

#include "app/Diagnostics.h"
#include "app/UserPrompts.h"
#include "platform/Process.h"

#include <wx/intl.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
std::function<bool(const wxString&)>& DefaultLaunch()
{
    static std::function<bool(const wxString&)> launch;
    return launch;
}

// Runs `arguments` (found on PATH) and returns what it printed, or nothing when it could not run or
// failed.
std::optional<std::string> Capture(const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before the loop: while it is open, read never reports the
    // end of the output.
    close(pipeEnds[1]);
    std::string output;
    if (started == 0)
    {
        char buffer[512];
        ssize_t got;
        while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    if (started != 0)
        return std::nullopt;
    int status = 0;
    // Waiting comes after reading, since a child facing a full pipe would block and never exit.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

std::string Trimmed(const std::string& text)
{
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// An empty PATH entry means the current folder, so "/usr/bin::/bin" is tried as "/usr/bin", "."
// and "/bin", in that order. Answers empty when no entry matches.
std::string FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream stream(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(stream, dir, ':'))
    {
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::vector<std::string> ApplicationFolders()
{
    std::vector<std::string> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The user's own folder precedes the shared ones, so the user's desktop file of the same name
    // is tried first. An empty variable counts as unset.
    if (dataHome != nullptr && *dataHome != '\0')
        folders.push_back(std::string(dataHome) + "/applications/");
    else if (home != nullptr)
        folders.push_back(std::string(home) + "/.local/share/applications/");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share:/usr/share";
    std::stringstream stream(dirs);
    std::string dir;
    while (std::getline(stream, dir, ':'))
        if (!dir.empty())
            folders.push_back(dir + "/applications/");
    return folders;
}
} // namespace

void SetDefaultBrowserLaunch(std::function<bool(const wxString&)> launch)
{
    DefaultLaunch() = std::move(launch);
}

// Takes the first Exec line of the [Desktop Entry] group and leaves out its arguments:
// `Exec=/usr/bin/viewer %u` gives "/usr/bin/viewer", and `Exec="/opt/My App/run" %u` gives
// "/opt/My App/run". An unclosed quote or an empty command gives an empty text.
std::string DesktopExecProgram(const std::string& desktopFileText)
{
    std::istringstream lines(desktopFileText);
    std::string line;
    bool inEntry = false;
    while (std::getline(lines, line))
    {
        line = Trimmed(line);
        // Other groups, such as those for extra actions, can have an Exec line of their own, so
        // any other header switches the search off.
        if (!line.empty() && line[0] == '[')
            inEntry = line == "[Desktop Entry]";
        if (!inEntry || line.rfind("Exec=", 0) != 0)
            continue;
        std::string command = Trimmed(line.substr(5));
        if (command.empty())
            return {};
        if (command[0] == '"')
        {
            std::size_t close = command.find('"', 1);
            return close == std::string::npos ? std::string() : command.substr(1, close - 1);
        }
        return command.substr(0, command.find_first_of(" \t"));
    }
    return {};
}

std::optional<std::string> FindWebBrowser()
{
    // The handler for https links is asked first; the one for HTML files is the fallback.
    for (const char* type : {"x-scheme-handler/https", "text/html"})
    {
        std::optional<std::string> desktop = Capture({"xdg-mime", "query", "default", type});
        if (!desktop)
            continue;
        std::string name = Trimmed(*desktop);
        // A desktop file id is a plain name; anything with a path in it is not looked up.
        if (name.empty() || name.find('/') != std::string::npos)
            continue;
        for (const std::string& folder : ApplicationFolders())
        {
            std::ifstream file(folder + name);
            if (!file)
                continue;
            std::stringstream text;
            text << file.rdbuf();
            std::string program = DesktopExecProgram(text.str());
            if (!program.empty())
                return program;
        }
    }
    return std::nullopt;
}

bool LaunchBrowser(const wxString& url)
{
    if (std::optional<std::string> browser = FindWebBrowser())
    {
        std::string program = *browser;
        if (program.find('/') == std::string::npos)
        {
            // A bare program name is run from PATH, as the desktop would.
            program = FindOnPath(program);
        }
        // The address is an argument of its own, so an "&" in it needs no quoting. A program not
        // found on PATH is empty here and falls through to the next way.
        if (!program.empty() && Process::Start(program, {program, url.utf8_string()}) > 0)
            return true;
    }
    // An unset function tests false, so the test has to precede the call; calling an empty
    // std::function throws.
    if (DefaultLaunch() && DefaultLaunch()(url))
        return true;
    Warning(wxString::Format("wxLaunchDefaultBrowser failed - asking the user to open manually url=%s", url));
    wxString text = _("We could not automatically open your browser and navigate to a URL.\nPlease open "
                      "your browser and visit the following URL:\n\n%s");
    Prompts().MessageBox(wxString::Format(text, url), _("Could Not Automatically Open Your Browser"),
                         wxOK | wxICON_ERROR);
    return true;
}
