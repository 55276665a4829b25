/*
 * Starts the command-line program as a child with a pipe on each standard stream and lets a test
 * talk to it while it runs. Both streams are read through ReadSome alone: WaitForError calls it
 * until a text shows up on standard error, Finish until both have ended, and then Finish collects
 * the exit status. A descriptor of -1 stands for a closed stream, and m_pid goes back to -1 once
 * the child is reaped.
 */
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

CliRunner::CliRunner(const std::vector<std::string>& arguments)
{
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    {
        ADD_FAILURE() << "no pipes";
        return;
    }
    std::vector<std::string> line = {CLI_PROGRAM};
    line.insert(line.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : line)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0)
    {
        // dup2 clears close-on-exec on the copy, so of these pipes the program keeps just 0, 1 and
        // 2. If it also held in[1], it would never see the end of its own input.
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // No controlling terminal: the program must not reach past its standard input.
        setsid();
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent has to drop the child's ends: while it held out[1] or err[1] itself, read would
    // never report the end of that stream.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    m_in = in[1];
    m_out = out[0];
    m_err = err[0];
    // This holds for the whole test process: writing to a program that has gone then fails, which
    // Write handles, instead of killing the tests.
    signal(SIGPIPE, SIG_IGN);
}

CliRunner::~CliRunner()
{
    if (m_pid > 0)
    {
        kill(m_pid, SIGKILL);
        Finish();
    }
}

void CliRunner::Write(const std::string& text)
{
    // A program that has ended already (bad usage) reads nothing; that is for the test to judge.
    if (m_in >= 0 && write(m_in, text.data(), text.size()) < 0)
        CloseInput();
}

void CliRunner::CloseInput()
{
    if (m_in >= 0)
        close(m_in);
    m_in = -1;
}

bool CliRunner::ReadSome(std::chrono::milliseconds wait)
{
    // poll ignores a negative descriptor and leaves its revents at 0, so a closed stream can stay
    // in the array.
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    if (m_out < 0 && m_err < 0)
        return false;
    if (poll(fds, 2, static_cast<int>(wait.count())) <= 0)
        return m_out >= 0 || m_err >= 0;
    char buffer[4096];
    for (int i = 0; i < 2; ++i)
    {
        int& fd = i == 0 ? m_out : m_err;
        // A hang-up sets revents as well; the read then returns 0 and the stream is closed below.
        if (fd < 0 || fds[i].revents == 0)
            continue;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            (i == 0 ? m_output : m_errors).append(buffer, static_cast<std::size_t>(n));
        else
        {
            close(fd);
            fd = -1;
        }
    }
    return true;
}

bool CliRunner::WaitForError(const std::string& text)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (m_errors.find(text) == std::string::npos)
        if (std::chrono::steady_clock::now() > limit || !ReadSome(std::chrono::milliseconds(200)))
            return false;
    return true;
}

int CliRunner::Finish()
{
    CloseInput();
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((m_out >= 0 || m_err >= 0) && std::chrono::steady_clock::now() < limit)
        ReadSome(std::chrono::milliseconds(200));
    if (m_pid <= 0)
        return -1;
    // A stream still open here means the time ran out; without the kill, waitpid could block for
    // good.
    if (m_out >= 0 || m_err >= 0)
        kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    for (int* fd : {&m_out, &m_err})
        if (*fd >= 0)
        {
            close(*fd);
            *fd = -1;
        }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

CliResult RunCli(const std::vector<std::string>& arguments, const std::string& input)
{
    CliRunner runner(arguments);
    runner.Write(input);
    CliResult result;
    result.exit = runner.Finish();
    result.output = runner.Output();
    result.errors = runner.Errors();
    return result;
}
