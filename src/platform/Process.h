#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Starting programs: always with an argument vector and an exact executable path, never through a
// shell, so no argument is ever read as a command.
namespace Process
{
// The running program's executable as the kernel names it; it stays valid for exec even when the
// file has been replaced or deleted since the start.
inline constexpr const char* SelfExecutable = "/proc/self/exe";

// The full path of the running program's executable; empty when it cannot be read.
std::string ExecutablePath();

// Starts `executable` with `arguments` (arguments[0] is the program's name as it sees it) and the
// current environment plus `environment` ("NAME=value" entries that replace variables of the same
// name). Does not wait. The process id, or -1 when it could not be started.
pid_t Start(const std::string& executable, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment = {});

struct Outcome
{
    bool exited = false; // ended through exit; otherwise `signal` ended it
    int code = -1;
    int signal = 0;
};

// The regular executable file that the name `program` stands for on PATH (an empty entry is the
// current folder), never a folder; empty when there is none, for an empty name and for a name with "/".
std::string FindOnPath(const std::string& program);

// Waits for a started process to end.
Outcome Wait(pid_t pid);

// Waits at most `deadline` for a started process to end: its outcome, or nothing while it still runs.
std::optional<Outcome> WaitFor(pid_t pid, std::chrono::milliseconds deadline);

// Lets a started process run on its own: it is reaped when it ends, so that it never stays a zombie.
void Release(pid_t pid);
} // namespace Process
