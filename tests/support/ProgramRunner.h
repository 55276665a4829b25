#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// How a program is started for a test.
struct ProgramOptions
{
    enum class Errors
    {
        Separate,  // standard error on a pipe of its own
        Merged,    // standard error into the same pipe as the output
        Inherited, // standard error stays the test program's own
    };
    Errors errors = Errors::Separate;
    std::vector<std::string> unset; // environment variables the program does not see
    bool searchPath = false;        // the first word is looked up in PATH
    bool newSession = false;        // no controlling terminal: the program cannot reach past its input

    ProgramOptions& WithErrors(Errors where)
    {
        errors = where;
        return *this;
    }
    ProgramOptions& Unset(std::vector<std::string> names)
    {
        unset = std::move(names);
        return *this;
    }
    ProgramOptions& SearchPath()
    {
        searchPath = true;
        return *this;
    }
    ProgramOptions& NewSession()
    {
        newSession = true;
        return *this;
    }
};

// A program started as a separate process with its standard input, output and error on pipes, so
// that a test can answer what it asks before it ends and judge what it wrote. Every wait has a
// deadline; a program still running when the runner goes is killed.
class ProgramRunner
{
  public:
    // `command` is the argument vector; its first word is the executable's path.
    explicit ProgramRunner(const std::vector<std::string>& command, const ProgramOptions& options = {});
    ~ProgramRunner();
    ProgramRunner(const ProgramRunner&) = delete;
    ProgramRunner& operator=(const ProgramRunner&) = delete;

    bool Started() const { return m_pid > 0 || m_ended; }
    int Pid() const { return m_pid > 0 ? m_pid : m_startedPid; }
    // Whether the program still runs; an ended one is reaped here and finishes at once.
    bool Running();

    void Write(const std::string& text);
    void CloseInput();

    // Reads until the output (or standard error) holds `text`; false when the program closed the
    // stream first or time ran out.
    bool WaitForOutput(const std::string& text, std::chrono::seconds deadline = std::chrono::seconds(60));
    bool WaitForError(const std::string& text, std::chrono::seconds deadline = std::chrono::seconds(60));
    // The first line of the output without its line feed; empty when none came in time.
    std::string FirstLine(std::chrono::seconds deadline = std::chrono::seconds(60));

    // Closes the input, reads both outputs while the program runs and waits for it to end. The exit
    // code; -1 when a signal ended it or it was still running at the deadline (then it is killed).
    int Finish(std::chrono::seconds deadline = std::chrono::seconds(120));
    // Sends `signal`, then finishes as above.
    int Stop(int signal, std::chrono::seconds deadline = std::chrono::seconds(120));

    const std::string& Output() const { return m_output; }
    const std::string& Errors() const { return m_errors; }
    int Signal() const { return m_signal; } // the signal that ended the program, or 0
    bool TimedOut() const { return m_timedOut; }

  private:
    bool ReadSome(std::chrono::milliseconds wait);
    bool WaitFor(const std::string& text, bool errors, std::chrono::seconds deadline);
    void CloseStreams();
    void Ended(int status);

    int m_pid = -1;
    int m_startedPid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_ended = false;
    bool m_timedOut = false;
    int m_exit = -1;
    int m_signal = 0;
    std::string m_output;
    std::string m_errors;
};

struct ProgramResult
{
    int exit = -1;  // -1: a signal ended it, or it ran past the deadline
    int signal = 0; // the signal that ended it
    std::string output;
    std::string errors; // empty when merged into the output or inherited
};

// Runs `command` to its end with `input` on its standard input; every program a test runs and only
// judges afterwards goes through here.
ProgramResult RunCapture(const std::vector<std::string>& command, const std::string& input = {},
                         const ProgramOptions& options = {},
                         std::chrono::seconds deadline = std::chrono::seconds(120));
