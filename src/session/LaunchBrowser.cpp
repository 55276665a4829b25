#include "session/LaunchBrowser.h"

#include "ground/Diagnostics.h"
#include "ground/UserPrompts.h"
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
    // A function-local static exists from the first call on, so a launcher can be installed even
    // before this file's globals are set up.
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
    // The spawn call finds the end of the list by this null. The pointers refer into `arguments`,
    // which must stay unchanged until then.
    argv.push_back(nullptr);
    pid_t pid = -1;
    int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go before reading, or read would never report the
    // end of the output.
    close(pipeEnds[1]);
    std::string output;
    if (started == 0)
    {
        char buffer[512];
        ssize_t got;
        // The output is drained before waiting: a child that fills the pipe blocks until someone
        // reads, and would never end.
        while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    if (started != 0)
        return std::nullopt;
    int status = 0;
    // Output counts only after a normal exit with code 0. The wait also reaps the child.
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
    // For " ab\n" begin is 1 and end is 2, so two characters are kept.
    return text.substr(begin, end - begin + 1);
}

std::vector<std::string> ApplicationFolders()
{
    // The order matters: the user's folder comes first, so FindWebBrowser meets a personal desktop
    // file before a shared one of the same name.
    std::vector<std::string> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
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

namespace
{
// The string-level escapes of a desktop file value.
std::string UnescapeValue(const std::string& value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] != '\\' || i + 1 == value.size())
        {
            text += value[i];
            continue;
        }
        const char next = value[++i];
        // Runs before SplitExec, which has its own backslash rule. Two backslashes before a $
        // inside quotes become one here; SplitExec then drops that one and keeps the $.
        text += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    return text;
}

// Splits an Exec value into its arguments: blanks separate, double quotes group, and inside quotes a
// backslash takes the next character as it is. Nothing when a quote is left open: where its
// arguments end cannot be told.
std::optional<std::vector<std::string>> SplitExec(const std::string& command, std::vector<bool>& quoted)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, inQuotes = false, wasQuoted = false;
    for (std::size_t i = 0; i < command.size(); ++i)
    {
        const char ch = command[i];
        if (inQuotes)
        {
            if (ch == '"')
                inQuotes = false;
            else if (ch == '\\' && i + 1 < command.size())
                word += command[++i];
            else
                word += ch;
        }
        else if (ch == '"')
            inQuotes = inWord = wasQuoted = true;
        else if (ch == ' ' || ch == '\t' || ch == '\n')
        {
            if (inWord)
                words.push_back(word), quoted.push_back(wasQuoted);
            word.clear();
            inWord = wasQuoted = false;
        }
        else
        {
            word += ch;
            inWord = true;
        }
    }
    if (inQuotes)
        return std::nullopt;
    if (inWord)
        words.push_back(word), quoted.push_back(wasQuoted);
    return words;
}

// The program of an Exec line is its first word as written: an empty one, or one with a field code in
// it, names nothing to run.
bool IsProgramName(const std::string& word)
{
    if (word.empty())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (word[i] == '%' && (i + 1 == word.size() || word[++i] != '%'))
            return false;
    return true;
}
} // namespace

std::vector<std::string> DesktopExecCommand(const std::string& desktopFileText, const std::string& url)
{
    std::istringstream lines(desktopFileText);
    std::string line;
    bool inEntry = false;
    while (std::getline(lines, line))
    {
        line = Trimmed(line);
        if (!line.empty() && line[0] == '[')
            inEntry = line == "[Desktop Entry]";
        if (!inEntry || line.rfind("Exec", 0) != 0)
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || Trimmed(line.substr(4, equals - 4)) != "")
            continue;
        std::vector<bool> quoted;
        const std::optional<std::vector<std::string>> split =
            SplitExec(UnescapeValue(Trimmed(line.substr(equals + 1))), quoted);
        if (!split || split->empty() || !IsProgramName(split->front()))
            return {};
        const std::vector<std::string>& words = *split;
        std::vector<std::string> command;
        bool urlPlaced = false;
        for (std::size_t w = 0; w < words.size(); ++w)
        {
            const std::string& word = words[w];
            std::string argument;
            bool onlyCodes = !quoted[w];
            for (std::size_t i = 0; i < word.size(); ++i)
            {
                if (word[i] != '%' || i + 1 == word.size())
                {
                    argument += word[i];
                    onlyCodes = false;
                    continue;
                }
                const char code = word[++i];
                if (code == '%')
                {
                    argument += '%';
                    onlyCodes = false;
                }
                else if ((code == 'u' || code == 'U') && !urlPlaced)
                {
                    argument += url;
                    urlPlaced = true;
                    onlyCodes = false;
                }
            }
            // An argument that was nothing but dropped field codes goes away with them.
            if (!onlyCodes || !argument.empty())
                command.push_back(argument);
        }
        if (command.empty())
            return {};
        if (!urlPlaced)
            command.push_back(url);
        return command;
    }
    return {};
}

std::optional<std::vector<std::string>> FindWebBrowser(const std::string& url)
{
    for (const char* type : {"x-scheme-handler/https", "text/html"})
    {
        std::optional<std::string> desktop = Capture({"xdg-mime", "query", "default", type});
        if (!desktop)
            continue;
        std::string name = Trimmed(*desktop);
        // A desktop file id is a plain name; anything with a path in it is not looked up.
        if (name.empty() || name.find('/') != std::string::npos)
            continue;
        // A file that is missing or gives no command does not end the search; the next folder, and
        // then the next type, is tried.
        for (const std::string& folder : ApplicationFolders())
        {
            std::ifstream file(folder + name);
            if (!file)
                continue;
            std::stringstream text;
            text << file.rdbuf();
            std::vector<std::string> command = DesktopExecCommand(text.str(), url);
            if (!command.empty())
                return command;
        }
    }
    return std::nullopt;
}

namespace
{
// Starts the browser's command; true when it runs, or ended well, after a short watch. A program
// that fails at once (not found, bad arguments) gives false, so that the next way is tried.
bool StartBrowser(const std::vector<std::string>& command)
{
    std::string program = command.front();
    // A bare program name is run from PATH, as the desktop would.
    if (program.find('/') == std::string::npos)
        program = Process::FindOnPath(program);
    if (program.empty())
        return false;
    const pid_t pid = Process::Start(program, command);
    if (pid <= 0)
        return false;
    const std::optional<Process::Outcome> early = Process::WaitFor(pid, BrowserStartWatch);
    if (!early)
    {
        Process::Release(pid);
        return true;
    }
    if (early->exited && early->code == 0)
        return true;
    Warning(wxString::Format("LaunchBrowser() : browser ended at once program=%s code=%d signal=%d",
                             wxString::FromUTF8(program), early->code, early->signal));
    return false;
}
} // namespace

bool LaunchBrowser(const wxString& url)
{
    if (std::optional<std::vector<std::string>> command = FindWebBrowser(url.utf8_string()))
    {
        if (StartBrowser(*command))
            return true;
    }
    // The first test asks whether a launcher is installed; calling an empty std::function would
    // throw.
    if (DefaultLaunch() && DefaultLaunch()(url))
        return true;
    Warning(wxString::Format("wxLaunchDefaultBrowser failed - asking the user to open manually url=%s", url));
    // The translated text is the format string, so a translation must keep its one %s.
    wxString text = _("We could not automatically open your browser and navigate to a URL.\nPlease open "
                      "your browser and visit the following URL:\n\n%s");
    Prompts().MessageBox(wxString::Format(text, url), _("Could Not Automatically Open Your Browser"),
                         wxOK | wxICON_ERROR);
    return true;
}
