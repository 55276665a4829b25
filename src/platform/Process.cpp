/*
 * Starts child programs and collects how they ended. A pid that Start returns stays a zombie after
 * its exit until waitpid reaps it, either in Wait, which blocks, in WaitFor, which polls up to a
 * deadline, or on the detached thread of Release. A child can be reaped once, so another of these
 * calls may follow only while WaitFor has returned nothing.
 */
#include "platform/Process.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
std::string VariableName(const std::string& entry)
{
    // Without "=" find gives npos, so the whole entry counts as the name.
    return entry.substr(0, entry.find('='));
}
// Exit code 3 gives exited true and code 3; death by signal 9 leaves exited false and code -1,
// with signal 9.
Process::Outcome OutcomeOf(int status)
{
    Process::Outcome outcome;
    if (WIFEXITED(status))
    {
        outcome.exited = true;
        outcome.code = WEXITSTATUS(status);
    }
    else if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    return outcome;
}
} // namespace

namespace Process
{
std::string ExecutablePath()
{
    char path[PATH_MAX];
    // readlink adds no terminator and cuts silently, so a result that fills the buffer counts as
    // failure.
    ssize_t length = ::readlink(SelfExecutable, path, sizeof(path));
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof(path)))
        return std::string();
    return std::string(path, static_cast<std::size_t>(length));
}

pid_t Start(const std::string& executable, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment)
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
    {
        std::string current(*entry);
        bool replaced = false;
        for (const std::string& added : environment)
            replaced = replaced || VariableName(added) == VariableName(current);
        if (!replaced)
            entries.push_back(current);
    }
    // With HOME=/a inherited and HOME=/b given, the loop has dropped the first, so the child sees
    // only HOME=/b.
    entries.insert(entries.end(), environment.begin(), environment.end());

    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Both arrays point into the strings, so `entries` must not change from here until the spawn.
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    if (::posix_spawn(&pid, executable.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

Outcome Wait(pid_t pid)
{
    int status = 0;
    pid_t ended;
    do
        ended = ::waitpid(pid, &status, 0);
    while (ended < 0 && errno == EINTR);
    return ended == pid ? OutcomeOf(status) : Outcome();
}

std::optional<Outcome> WaitFor(pid_t pid, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;)
    {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return OutcomeOf(status);
        if (ended < 0 && errno != EINTR)
            return Outcome(); // not our child (any more): nothing to wait for
        // Tested after waitpid, so even a zero deadline notices a child that has already ended.
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string FindOnPath(const std::string& program)
{
    // An empty name would make a folder of PATH the candidate; a name with "/" is a path, not a name.
    if (program.empty() || program.find('/') != std::string::npos)
        return {};
    const char* path = std::getenv("PATH");
    std::stringstream stream(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(stream, dir, ':'))
    {
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        struct stat status
        {
        };
        // Folders can pass X_OK too, hence the regular-file test.
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

void Release(pid_t pid)
{
    // waitpid would take -1, a failed Start, as any child and steal another's status.
    if (pid <= 0)
        return;
    try
    {
        std::thread([pid] { Wait(pid); }).detach();
    }
    catch (...)
    {
        // Without a thread the child is reaped by nobody; better a zombie than no program.
    }
}
} // namespace Process
