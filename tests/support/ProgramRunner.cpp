/*
 * Starts a program with pipes on its standard streams and collects what it writes until it ends.
 * The constructor forks; from then on the WaitFor calls and Finish take in output through
 * ReadSome, which appends to the two texts and closes a pipe at its end of file. Running reaps the
 * process, and Ended fixes the exit code and signal. Finish closes the input first, so whatever
 * the program should read has to be written before Finish or Stop. RunCapture does the whole
 * sequence in one call.
 */
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// The pointers lead into environ's own strings, so they hold only while the environment stays
// unchanged. Names match whole: TMP does not remove TMPDIR.
std::vector<char*> Environment(const std::vector<std::string>& unset)
{
    std::vector<char*> envp;
    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('='));
        if (std::find(unset.begin(), unset.end(), name) == unset.end())
            envp.push_back(*variable);
    }
    envp.push_back(nullptr);
    return envp;
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}
} // namespace

ProgramRunner::ProgramRunner(const std::vector<std::string>& command, const ProgramOptions& options)
{
    using enum ProgramOptions::Errors;
    // err stays -1 unless standard error gets its own pipe; m_err is then -1 too, which the
    // readers take as closed.
    int in[2], out[2], err[2] = {-1, -1};
    // O_CLOEXEC drops the child's spare pipe ends at exec, while the dup2 copies stay open. A
    // child that kept the write end of its own input would never see that input end.
    if (command.empty() || ::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        (options.errors == Separate && ::pipe2(err, O_CLOEXEC) != 0))
    {
        ADD_FAILURE() << "no pipes for " << (command.empty() ? std::string("(nothing)") : command[0]);
        return;
    }
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> envp = Environment(options.unset);
    // Everything the child needs is prepared before the fork: after it, only async-signal-safe calls.
    m_pid = ::fork();
    if (m_pid == 0)
    {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        if (options.errors == Separate)
            ::dup2(err[1], 2);
        else if (options.errors == Merged)
            ::dup2(out[1], 2);
        if (options.newSession)
            ::setsid();
        ::signal(SIGPIPE, SIG_DFL); // as from a shell, whatever the test program ignores
        if (options.searchPath)
            ::execvpe(argv[0], argv.data(), envp.data());
        else
            ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The parent gives up its write ends, or reading would not meet end of file once the program
    // is gone.
    if (err[1] >= 0)
        ::close(err[1]);
    m_startedPid = m_pid;
    m_in = in[1];
    m_out = out[0];
    m_err = err[0];
    if (m_pid < 0)
    {
        ADD_FAILURE() << "cannot start " << command[0];
        CloseStreams();
    }
    // A program that ends before it has read its input must not end the test with it.
    std::signal(SIGPIPE, SIG_IGN);
}

ProgramRunner::~ProgramRunner()
{
    if (m_pid > 0)
        Stop(SIGKILL);
    CloseStreams();
}

void ProgramRunner::CloseStreams()
{
    CloseFd(m_in);
    CloseFd(m_out);
    CloseFd(m_err);
}

void ProgramRunner::Write(const std::string& text)
{
    // A program that has ended already (bad usage) reads nothing; that is for the test to judge.
    if (m_in >= 0 && !text.empty() && ::write(m_in, text.data(), text.size()) < 0)
        CloseInput();
}

void ProgramRunner::CloseInput()
{
    CloseFd(m_in);
}

// Waits at most `wait` for either output and reads what came; false when both are closed.
bool ProgramRunner::ReadSome(std::chrono::milliseconds wait)
{
    if (m_out < 0 && m_err < 0)
        return false;
    // poll skips negative descriptors, so a closed stream needs no case of its own here.
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(wait.count())) <= 0)
        return true;
    char buffer[4096];
    for (int i = 0; i < 2; ++i)
    {
        int& fd = i == 0 ? m_out : m_err;
        if (fd < 0 || fds[i].revents == 0)
            continue;
        // A hang-up also sets revents; read then returns 0 once the pipe is empty, and the stream
        // is closed.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            (i == 0 ? m_output : m_errors).append(buffer, static_cast<std::size_t>(n));
        else
            CloseFd(fd);
    }
    return true;
}

// Searches everything read so far, so text that came before the call matches at once and is not
// used up. Both streams are read meanwhile, which keeps the program from blocking on a full pipe
// of the other one.
bool ProgramRunner::WaitFor(const std::string& text, bool errors, std::chrono::seconds deadline)
{
    const auto limit = std::chrono::steady_clock::now() + deadline;
    for (;;)
    {
        if ((errors ? m_errors : m_output).find(text) != std::string::npos)
            return true;
        if ((errors ? m_err : m_out) < 0 || std::chrono::steady_clock::now() > limit)
            return false;
        ReadSome(std::chrono::milliseconds(200));
    }
}

bool ProgramRunner::WaitForOutput(const std::string& text, std::chrono::seconds deadline)
{
    return WaitFor(text, false, deadline);
}

bool ProgramRunner::WaitForError(const std::string& text, std::chrono::seconds deadline)
{
    return WaitFor(text, true, deadline);
}

std::string ProgramRunner::FirstLine(std::chrono::seconds deadline)
{
    if (!WaitForOutput("\n", deadline))
        return {};
    return m_output.substr(0, m_output.find('\n'));
}

bool ProgramRunner::Running()
{
    int status = 0;
    if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
        Ended(status);
    return m_pid > 0;
}

void ProgramRunner::Ended(int status)
{
    // Forgetting the process id keeps a later kill or waitpid from hitting a reused one.
    m_pid = -1;
    m_ended = true;
    // Exit code 3 gives 3 and signal 0; death by SIGKILL gives -1 and 9.
    m_exit = !m_timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// A second call finds no process and closed streams, and returns the same code again.
int ProgramRunner::Finish(std::chrono::seconds deadline)
{
    CloseInput();
    const auto limit = std::chrono::steady_clock::now() + deadline;
    while (Running())
    {
        if (!ReadSome(std::chrono::milliseconds(50)))
            ::usleep(20000); // both outputs closed: only the end is left to wait for
        if (Running() && std::chrono::steady_clock::now() > limit)
        {
            // Set before Ended, which reads it to report -1.
            m_timedOut = true;
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            Ended(status);
        }
    }
    // All the program wrote is in the pipes now; a process it started may hold them open, so read
    // only what is there.
    for (;;)
    {
        pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        if ((m_out < 0 && m_err < 0) || ::poll(fds, 2, 0) <= 0)
            break;
        ReadSome(std::chrono::milliseconds(0));
    }
    CloseStreams();
    return m_exit;
}

int ProgramRunner::Stop(int signal, std::chrono::seconds deadline)
{
    // Once the program has been reaped m_pid is -1, and kill would take that as every process it
    // may signal.
    if (m_pid > 0)
        ::kill(m_pid, signal);
    return Finish(deadline);
}

// A timeout fails the running test but still returns a result, with exit -1 and what was read
// until then.
ProgramResult RunCapture(const std::vector<std::string>& command, const std::string& input,
                         const ProgramOptions& options, std::chrono::seconds deadline)
{
    ProgramRunner runner(command, options);
    runner.Write(input);
    ProgramResult result;
    result.exit = runner.Finish(deadline);
    result.signal = runner.Signal();
    result.output = runner.Output();
    result.errors = runner.Errors();
    EXPECT_FALSE(runner.TimedOut()) << (command.empty() ? "" : command[0]) << " still ran after "
                                    << deadline.count() << " s";
    return result;
}
