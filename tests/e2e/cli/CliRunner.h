#pragma once

#include <chrono>
#include <string>
#include <vector>

// brimel-cli started as a process with its standard input, output and error on pipes, so that a
// test can answer what it asks (the grid challenge comes on standard error) before it ends.
class CliRunner
{
  public:
    explicit CliRunner(const std::vector<std::string>& arguments);
    ~CliRunner();
    CliRunner(const CliRunner&) = delete;
    CliRunner& operator=(const CliRunner&) = delete;

    void Write(const std::string& text);
    void CloseInput();
    // Reads until standard error holds `text`; false when the program ended first or time ran out.
    bool WaitForError(const std::string& text);
    // Closes the input, reads both outputs to their end and returns the exit status (-1: no exit).
    int Finish();

    const std::string& Output() const { return m_output; }
    const std::string& Errors() const { return m_errors; }

  private:
    bool ReadSome(std::chrono::milliseconds wait);

    int m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_output;
    std::string m_errors;
};

struct CliResult
{
    int exit = -1;
    std::string output;
    std::string errors;
};

// Runs brimel-cli with `arguments`, `input` on its standard input.
CliResult RunCli(const std::vector<std::string>& arguments, const std::string& input);
