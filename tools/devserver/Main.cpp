// korvatin-devserver: a development Korvatin service on 127.0.0.1 with its seeding tool.

#include "HttpLayer.h"
#include "Seed.h"
#include "Service.h"
#include "Store.h"

#include "crypto/Base32.h"
#include "crypto/Totp.h"
#include "session/FailureNotices.h"

#include <wx/init.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
const char* const usage =
    "usage:\n"
    "  korvatin-devserver serve --port N --data FILE [--seed demo] [--request-log FILE]\n"
    "  korvatin-devserver seed --data FILE --seed demo\n"
    "  korvatin-devserver adduser --data FILE --email ADDRESS [--iterations N] [--form blob|xml] [--ecb]\n"
    "                     (the master password is read from the first line of standard input)\n"
    "  korvatin-devserver reports --data FILE\n"
    "  korvatin-devserver totp --data FILE --email ADDRESS\n"
    "  korvatin-devserver grid --data FILE --email ADDRESS\n"
    "--port 0 picks a free port. The service listens on 127.0.0.1 only and prints\n"
    "\"listening on http://127.0.0.1:PORT/\" once it accepts requests. --request-log appends the\n"
    "command of every request to FILE, one a line.\n";

// Reports and commands are outside input: control characters are shown as "\xNN" rather than sent to the
// terminal, and line breaks start an indented line.
std::string Printable(const std::string& text)
{
    std::string out;
    // Unsigned, because with a signed char the bytes from 0x80 up would be negative, fall below
    // 0x20 and be escaped. As it is, UTF-8 text passes unchanged.
    for (unsigned char c : text)
    {
        if (c == '\n')
        {
            out += "\n    ";
        }
        else if (c < 0x20 || c == 0x7F)
        {
            // An escape takes four characters and the terminator, for example "\x1B" for the byte
            // 27.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
        else
        {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Gives the exit status 2, so a command can write "return Fail(...)". The helpers that return bool
// call it for the message alone and return false.
int Fail(const std::string& message)
{
    std::cerr << "korvatin-devserver: " << message << "\n";
    return 2;
}

// "--name value" pairs; flags without a value map to "1".
bool ParseOptions(int argc, char** argv, std::map<std::string, std::string>& options)
{
    // Starts after the program name and the command.
    for (int i = 2; i < argc; ++i)
    {
        const std::string name = argv[i];
        if (!name.starts_with("--"))
            return false;
        if (name == "--ecb")
        {
            options[name.substr(2)] = "1";
            continue;
        }
        if (i + 1 >= argc)
            return false;
        // Moves past the value too, so the loop continues with the next name. A repeated option
        // keeps its last value.
        options[name.substr(2)] = argv[++i];
    }
    return true;
}

// Reports its own failure, so the caller only has to return the exit status.
bool OpenStore(Store& store, const std::map<std::string, std::string>& options)
{
    auto data = options.find("data");
    if (data == options.end() || data->second.empty())
    {
        Fail("--data FILE is required");
        return false;
    }
    std::string error;
    if (!store.Open(data->second, error))
    {
        Fail("cannot open " + data->second + ": " + error);
        return false;
    }
    return true;
}

// A missing --seed counts as success, which lets Serve call this unconditionally. The "seed"
// command checks for the option itself.
bool Seed(Store& store, const std::map<std::string, std::string>& options)
{
    auto seed = options.find("seed");
    if (seed == options.end())
        return true;
    if (seed->second != "demo")
    {
        Fail("the only seed is \"demo\"");
        return false;
    }
    std::string error;
    if (!SeedDemo(store, error))
    {
        Fail("seeding failed: " + error);
        return false;
    }
    return true;
}

// Seeds, checks the options, blocks the signals, binds, and only then starts the listener. Each
// failure before that point returns without a thread to join.
int Serve(Store& store, const std::map<std::string, std::string>& options)
{
    if (!Seed(store, options))
        return 2;
    auto portOption = options.find("port");
    if (portOption == options.end())
        return Fail("--port N is required");
    const std::string& portText = portOption->second;
    // Five digits at most, so std::stoi can neither throw nor overflow: "99999" converts and is
    // then refused by the range check, while "80a" becomes -1 and gets the same message.
    const bool digits =
        !portText.empty() && portText.size() <= 5 &&
        std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int port = digits ? std::stoi(portText) : -1;
    if (port < 0 || port > 65535)
        return Fail("invalid port " + portOption->second);

    // The listener runs on its own thread; this one waits for SIGINT or SIGTERM and stops it.
    std::signal(SIGPIPE, SIG_IGN); // a client that goes away is not a reason to stop
    // Blocked before any thread is started, because new threads inherit the mask. In a thread
    // without it, SIGINT or SIGTERM would take its default action and end the process instead of
    // waiting for sigwait.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ServiceOptions serviceOptions;
    // The log and its mutex are declared before the service and the HTTP layer, so they are
    // destroyed after them. The callback holds references to both.
    std::ofstream requestLog;
    std::mutex requestLogLock;
    if (auto log = options.find("request-log"); log != options.end())
    {
        requestLog.open(log->second, std::ios::app);
        if (!requestLog)
            return Fail("cannot write " + log->second);
        serviceOptions.m_onRequest = [&requestLog, &requestLogLock](const std::string& command)
        {
            // Requests run on several worker threads; the lock keeps their lines whole.
            std::lock_guard<std::mutex> guard(requestLogLock);
            // std::endl flushes, so each command is in the file as soon as it is logged.
            requestLog << Printable(command) << std::endl;
        };
    }
    Service service(store, serviceOptions);
    HttpLayer http(service);
    // With port 0 the result is the port actually chosen, which is why the message below prints
    // `bound` and not `port`.
    const int bound = http.Bind(port);
    if (bound < 0)
        return Fail("cannot listen on 127.0.0.1:" + portOption->second);
    std::thread listener([&http] { http.Listen(); });
    // The address is printed only after this, so whoever waits for that line can connect at once,
    // and the Stop below cannot come too early to take effect.
    http.WaitUntilListening();
    std::cout << "listening on http://127.0.0.1:" << bound << "/" << std::endl;

    int signal = 0;
    sigwait(&signals, &signal);
    http.Stop();
    // Stop makes Listen return, and the join waits for that before `http` is destroyed. Destroying
    // a thread that is still joinable would terminate the program.
    listener.join();
    return 0;
}

// The options are checked before the password is read, so a wrong option fails without waiting for
// input.
int AddUser(Store& store, const std::map<std::string, std::string>& options)
{
    SeedAccount account;
    auto email = options.find("email");
    if (email == options.end() || email->second.empty())
        return Fail("--email ADDRESS is required");
    account.m_email = email->second;
    if (auto iterations = options.find("iterations"); iterations != options.end())
    {
        try
        {
            // Throws for text that does not start with a number and for values outside int; both
            // are reported as an invalid count.
            account.m_iterations = std::stoi(iterations->second);
        }
        catch (const std::exception&)
        {
            return Fail("invalid iteration count");
        }
    }
    if (auto form = options.find("form"); form != options.end())
    {
        if (form->second != "blob" && form->second != "xml")
            return Fail("--form is blob or xml");
        account.m_form = form->second;
    }
    // CBC is the default; --ecb turns it off.
    account.m_cbc = options.find("ecb") == options.end();
    if (!std::getline(std::cin, account.m_password))
        return Fail("no master password on standard input");
    std::string error;
    // The result is kept so that the password can be overwritten on both outcomes before either
    // return.
    const bool enrolled = Enrol(store, account, error);
    std::fill(account.m_password.begin(), account.m_password.end(), '\0');
    if (!enrolled)
        return Fail(error);
    std::cout << "added " << account.m_email << "\n";
    return 0;
}

int Reports(Store& store)
{
    for (const ReportRecord& report : store.Reports())
    {
        const std::time_t time = static_cast<std::time_t>(report.m_time);
        char when[32] = "";
        // gmtime matches the "UTC" printed below. A time of 0 reads "1970-01-01 00:00:00", 19
        // characters, which fits the buffer.
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::gmtime(&time));
        std::cout << "report " << report.m_id << " at " << when << " UTC from " << report.m_peer << "\n";
        for (const auto& [name, value] : report.m_fields)
            std::cout << "  " << Printable(name) << ": " << Printable(value) << "\n";
    }
    return 0;
}

// With `grid` it prints the account's grid, otherwise the current one-time password.
int ShowFactor(Store& store, const std::map<std::string, std::string>& options, bool grid)
{
    auto email = options.find("email");
    if (email == options.end())
        return Fail("--email ADDRESS is required");
    const std::optional<AccountRecord> account = store.FindAccount(email->second);
    if (!account)
        return Fail("no account " + email->second);
    if (grid)
    {
        // Checked before the rows are cut out, as substr throws when its start lies past the end.
        if (account->m_grid.size() != GridSize)
            return Fail("the account has no grid");
        std::cout << "   " << GridColumns << "\n";
        for (std::size_t row = 0; row < GridRows; ++row)
            std::cout << row << "  " << account->m_grid.substr(row * 10, 10) << "\n";
        return 0;
    }
    // Refers to a member of `account` without copying it, so the record has to outlive the
    // reference.
    const std::string& base32 =
        account->m_factor == "mirelo" ? account->m_mireloSecret : account->m_totpSecret;
    std::string secret;
    // Base32Decode writes the raw key bytes to `secret`; TotpCode needs those, not the Base32
    // text.
    if (base32.empty() || !Base32Decode(base32, secret))
        return Fail("the account has no one-time password secret");
    std::cout << TotpCode(secret, std::time(nullptr)) << "\n";
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // The count is tested first, because argv[1] is a null pointer when no argument is given.
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help")
    {
        std::cout << usage;
        // Help that was asked for is a success; a call without a command is a usage error.
        return argc < 2 ? 2 : 0;
    }
    std::map<std::string, std::string> options;
    if (!ParseOptions(argc, argv, options))
    {
        std::cerr << usage;
        return 2;
    }
    // Keeps the toolkit initialised until main returns, so it covers every command below.
    wxInitializer initializer;
    if (!initializer.IsOk())
        return Fail("the toolkit could not start");
    // A seed value that cannot be encrypted is said on standard error, as brimel-cli says it.
    FailureNotices::Install();

    const std::string command = argv[1];
    Store store;
    // Every command works on the store, so it is opened before the command is looked at. An
    // unknown command without --data therefore reports the missing option, not the usage.
    if (!OpenStore(store, options))
        return 2;
    if (command == "serve")
        return Serve(store, options);
    // Seed accepts a missing option, so its presence is tested here; otherwise the command would
    // succeed without doing anything.
    if (command == "seed")
        return options.count("seed") ? (Seed(store, options) ? 0 : 2) : Fail("--seed demo is required");
    if (command == "adduser")
        return AddUser(store, options);
    if (command == "reports")
        return Reports(store);
    if (command == "totp")
        return ShowFactor(store, options, false);
    if (command == "grid")
        return ShowFactor(store, options, true);
    std::cerr << usage;
    return 2;
}
