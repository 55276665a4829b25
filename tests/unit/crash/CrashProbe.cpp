// A small program for the crash handler tests. It starts like the application does (handler
// installed, after-crash step, "-r" clearing the restart flag), reports a few diagnostics and then
// crashes on purpose the way BRIMEL_PROBE_CRASH asks. Without that variable it just ends.
#include "ground/Diagnostics.h"
#include "ground/UserPrompts.h"
#include "platform/CoreDumps.h"
#include "session/CrashHandler.h"

#include <httplib.h>
#include <wx/init.h>

#include <barrier>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// One line per event in the log file the test reads; line feeds inside a text become "\n".
void LogLine(const std::string& line)
{
    std::string path = Variable("BRIMEL_PROBE_LOG");
    if (path.empty())
        return;
    std::string escaped;
    for (char c : line)
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    escaped += '\n';
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::write(fd, escaped.data(), escaped.size()) < 0)
        std::perror("probe log");
    ::close(fd);
}

class LoggedPrompts : public UserPrompts
{
  public:
    int MessageBox(const wxString& message, const wxString& caption, long) override
    {
        LogLine("message " + caption.utf8_string() + "|" + message.utf8_string());
        return wxOK;
    }
    bool AskPassword(const wxString&, const wxString&, wxString&) override { return false; }
    bool AskCredentials(const wxString&, wxString&, wxString&) override { return false; }
};

// Stands in for the network layer's "info" sender: a form post to the test's server.
bool PostReport(const wxString& data, long requestId)
{
    std::string server = Variable("BRIMEL_PROBE_SERVER");
    std::size_t colon = server.rfind(':');
    if (colon == std::string::npos)
        return false;
    httplib::Client client(server.substr(0, colon), std::stoi(server.substr(colon + 1)));
    httplib::Params fields{{"cmd", "info"}, {"data", data.utf8_string()}};
    auto reply = client.Post("/korvatin/api.php?reqid=" + std::to_string(requestId), fields);
    return reply && reply->status == 200;
}

[[noreturn]] void Fault()
{
    // An address read at run time, so the compiler cannot see the fault coming.
    volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
    std::abort();
}

// Deep enough to exhaust any stack; the frame's array keeps the compiler from turning it into a loop.
volatile int g_depthLimit = 1 << 30;

int Recurse(int depth)
{
    volatile char frame[512];
    frame[depth % sizeof(frame)] = static_cast<char>(depth);
    if (depth >= g_depthLimit)
        return 0;
    return Recurse(depth + 1) + frame[0];
}

void Crash(const std::string& kind)
{
    if (kind == "overflow")
        Recurse(0);
    if (kind == "segv")
        Fault();
    if (kind == "abort")
        std::abort();
    if (kind == "throw")
        throw std::runtime_error("probe exception");
    if (kind == "threads")
    {
        std::barrier start(2);
        auto crashAfterStart = [&start]
        {
            start.arrive_and_wait();
            Fault();
        };
        std::thread first(crashAfterStart);
        std::thread second(crashAfterStart);
        first.join();
        second.join();
    }
}
} // namespace

int main(int argc, char** argv)
{
    // As the programs do: no core dump, and the crash handler's own dump and restart regardless.
    CoreDumps::Disable();
    std::string errors = Variable("BRIMEL_PROBE_STDERR");
    if (!errors.empty())
    {
        int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::dup2(fd, STDERR_FILENO);
    }
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk())
        return 2;
    LoggedPrompts prompts;
    SetPrompts(&prompts);

    std::vector<std::string> arguments(argv, argv + argc);
    CrashHandler::Install(true, arguments);
    if (!Variable("BRIMEL_PROBE_EXEC").empty())
        CrashHandler::SetExecutableForTests(Variable("BRIMEL_PROBE_EXEC"));
    Diagnostics::SetReportSender(PostReport);
    // A fault in every start-up, before the after-crash step can run.
    if (Variable("BRIMEL_PROBE_CRASH") == "startup-always")
        Fault();
    CrashHandler::RunAfterCrash();

    std::string line = "run";
    bool dontRestart = false;
    for (int i = 1; i < argc; ++i)
    {
        line += std::string(" ") + argv[i];
        dontRestart = dontRestart || std::string(argv[i]) == "-r" || std::string(argv[i]) == "--dontrestart";
    }
    LogLine(line);
    if (dontRestart)
        CrashHandler::SetRestart(false);

    Error(false, "probe error before the crash");
    Warning(wxString::FromUTF8("probe warning \xc3\xbc"
                               "ber caf\xc3\xa9"));

    // "<kind>-once" crashes only the first run; "<kind>-always" the restarted one too.
    std::string mode = Variable("BRIMEL_PROBE_CRASH");
    std::size_t dash = mode.rfind('-');
    if (dash != std::string::npos)
    {
        std::string kind = mode.substr(0, dash);
        std::string when = mode.substr(dash + 1);
        if (when == "always" || (when == "once" && !dontRestart))
            Crash(kind);
    }
    LogLine("finished");
    return 0;
}
