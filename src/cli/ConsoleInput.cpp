/*
 * Reads lines one byte at a time from standard input or the terminal, with echo switched off while
 * a secret is typed. ReadLine shows the prompt, then holds an EchoOff guard during the reading;
 * the guard shares the saved settings with a signal handler through file-level variables, so only
 * one may be active at a time.
 */
#include "cli/ConsoleInput.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace
{
// The terminal settings to put back if the program is interrupted while echo is off.
int g_echoFd = -1;
termios g_echoSaved{};
struct sigaction g_previous[2];
const int Interrupts[2] = {SIGINT, SIGTERM};

void RestoreAndReraise(int signal)
{
    if (g_echoFd >= 0)
        tcsetattr(g_echoFd, TCSAFLUSH, &g_echoSaved);
    for (int i = 0; i < 2; ++i)
        if (Interrupts[i] == signal)
            sigaction(signal, &g_previous[i], nullptr);
    // The signal is blocked while its handler runs, so the raised one arrives after the return and
    // meets the previous action, by default the end of the program.
    raise(signal);
}

void WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size())
    {
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        // An error other than an interruption drops the rest of the text; prompts are not worth a
        // failure.
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
}

// Echo off for the lifetime of the guard, when `fd` is a terminal.
class EchoOff
{
  public:
    EchoOff(int fd, bool active) : m_fd(fd)
    {
        if (!active || !isatty(fd) || tcgetattr(fd, &m_saved) != 0)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ICANON;
        // The saved settings and descriptor are stored before the handler is installed, and echo
        // goes off last, so a signal at any point finds what it needs to restore.
        g_echoSaved = m_saved;
        g_echoFd = fd;
        struct sigaction restore = {};
        restore.sa_handler = RestoreAndReraise;
        sigemptyset(&restore.sa_mask);
        for (int i = 0; i < 2; ++i)
            sigaction(Interrupts[i], &restore, &g_previous[i]);
        m_changed = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        // An inactive guard leaves g_echoFd at -1 and stops here. This relies on m_fd not being
        // -1, which ReadLine checks first.
        if (g_echoFd != m_fd)
            return;
        if (m_changed)
            tcsetattr(m_fd, TCSAFLUSH, &m_saved);
        g_echoFd = -1;
        for (int i = 0; i < 2; ++i)
            sigaction(Interrupts[i], &g_previous[i], nullptr);
    }
    bool Changed() const { return m_changed; }

  private:
    int m_fd;
    termios m_saved{};
    bool m_changed = false;
};
} // namespace

ConsoleInput::ConsoleInput(bool fromStdin)
{
    if (fromStdin)
    {
        m_in = STDIN_FILENO;
        m_out = STDERR_FILENO;
        return;
    }
    int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        return;
    m_in = m_out = terminal;
    m_ownsTerminal = true;
}

ConsoleInput::~ConsoleInput()
{
    if (m_ownsTerminal)
        close(m_in);
}

void ConsoleInput::Show(const wxString& text)
{
    if (m_out >= 0)
        WriteAll(m_out, text.utf8_string());
}

bool ConsoleInput::ReadLine(const wxString& prompt, bool secret, SecureString& line)
{
    std::lock_guard<std::mutex> guard(m_lock);
    line.clear();
    if (m_in < 0)
        return false;
    if (!prompt.empty())
        Show(prompt);
    EchoOff echo(m_in, secret);
    bool any = false;
    for (;;)
    {
        char ch = 0;
        ssize_t got = read(m_in, &ch, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Enter alone counts as input and gives true with an empty line; only an end of input
        // before any byte gives false.
        any = true;
        if (ch == '\n')
            break;
        line.push_back(ch);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // The line end typed without echo is not shown either, and input that is no terminal shows none.
    if (echo.Changed() || (!prompt.empty() && !isatty(m_in)))
        WriteAll(m_out, "\n");
    return any;
}
