#pragma once

#include "platform/SecureBytes.h"

#include <mutex>

#include <wx/string.h>

// The lines a person gives brimel-cli: the master password and second-factor codes. They come from
// standard input (--password-stdin: one line each, in the order asked) or from the controlling
// terminal, read without echo where they are secret. Read a byte at a time, so that no buffer keeps
// the rest of the input and nothing is left behind unwiped.
class ConsoleInput
{
  public:
    // `fromStdin`: standard input; otherwise /dev/tty.
    explicit ConsoleInput(bool fromStdin);
    ~ConsoleInput();
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

    // False when the terminal could not be opened.
    bool IsOpen() const { return m_in >= 0; }
    // Reading standard input (a script), not a person at a terminal.
    bool FromStdin() const { return m_in >= 0 && !m_ownsTerminal; }

    // Shows `prompt` (on the terminal, or on standard error when reading standard input; nothing
    // when it is empty), then reads one line without its line end. With `secret` a terminal does not
    // echo it. False at the end of the input before any character. Any thread.
    bool ReadLine(const wxString& prompt, bool secret, SecureString& line);

    // Writes `text` where the prompts go.
    void Show(const wxString& text);

  private:
    int m_in = -1;
    int m_out = -1;
    bool m_ownsTerminal = false;
    std::mutex m_lock;
};
