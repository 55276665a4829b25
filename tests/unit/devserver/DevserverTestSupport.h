#pragma once

#include "Seed.h"
#include "Service.h"
#include "Store.h"

#include "support/ProgramRunner.h"
#include "vault/Vault.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class HttpLayer;

// Driving the development service over HTTP from the tests: a libcurl client, replies read with
// TinyXML (independently of the service's writer), the real program started as a process, and the
// same service in this process with a clock the test sets.
namespace DevserverTest
{
using Fields = std::map<std::string, std::string>;

struct HttpResult
{
    long m_status = 0;
    std::string m_body;
    bool m_ok = false; // the transfer completed
};

// POST to base + "korvatin/api.php?reqid=N" with the fields form-encoded by libcurl.
HttpResult PostForm(const std::string& base, const Fields& fields);
HttpResult PostRaw(const std::string& base, const std::string& body, const std::string& contentType);
// POST of `body` to `url` as it stands.
HttpResult PostTo(const std::string& url, const std::string& body, const std::string& contentType);

struct ParsedRow
{
    std::string m_name;
    Fields m_attributes;
};

struct ParsedReply
{
    bool m_valid = false; // root "korvatin" with "rc", and nothing but elements below it
    std::string m_rc;
    Fields m_root;
    std::vector<ParsedRow> m_rows;

    std::string Row(std::size_t index, const std::string& attribute) const;
};

ParsedReply ParseReply(const std::string& document);
ParsedReply Call(const std::string& base, const Fields& fields);

// Key text and login hash as the client derives them with `iterations`.
struct Credentials
{
    wxString m_key;
    std::string m_hash;
};
Credentials Derive(const std::string& email, const std::string& password, int iterations);

// The first "brimelgetdata" of the client.
Fields LoginFields(const std::string& email, const std::string& hash, int iterations);

// The program started with `arguments` (after the program name); stdout is read up to the line
// "listening on http://127.0.0.1:PORT/". Stopped with SIGTERM when destroyed.
class ServerProcess
{
  public:
    explicit ServerProcess(const std::vector<std::string>& arguments);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool Started() const { return m_port > 0; }
    std::string Base() const; // "http://127.0.0.1:PORT/"
    int Stop();               // the exit status

  private:
    std::unique_ptr<ProgramRunner> m_program;
    int m_port = 0;
};

// Runs the program to its end; the exit status and its standard output. `input` goes to stdin.
int RunProgram(const std::vector<std::string>& arguments, std::string& output, const std::string& input = {});

// The demo seed's account of `email`; throws when there is none.
const SeedAccount& SeedAccountOf(const std::string& email);

// One line per entry ("kind|name|group|url|user|password|notes|fav|protected|folder"), folder
// markers left out: what the parsed vault shows, and what the seed says it should show. The XML
// form carries only the account's own sites and notes.
std::vector<std::string> Describe(const Vault& vault);
std::vector<std::string> Describe(const SeedAccount& account, bool xmlForm);

// Logs in with the demo password and parses the served vault; the reply's data row in `data`.
bool LoginAndParse(const std::string& base, const std::string& email, int iterations, Vault& vault,
                   Fields* data = nullptr);

// A data file holding the demo seed, made once per test program and copied for each caller.
std::string SeededDataFile(const std::string& name);

// A fresh data file path in the test's private home.
std::string FreshDataFile(const std::string& name);

// The service in this process on a free port, with a clock the test moves.
class LocalServer
{
  public:
    explicit LocalServer(const std::string& dataFile);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    Store& GetStore() { return m_store; }
    std::string Base() const;
    void SetTime(std::int64_t seconds) { m_now = seconds; }
    void Advance(std::int64_t seconds) { m_now += seconds; }
    std::int64_t Time() const { return m_now; }

  private:
    Store m_store;
    std::atomic<std::int64_t> m_now{1765800000};
    std::unique_ptr<Service> m_service;
    std::unique_ptr<HttpLayer> m_http;
    std::thread m_listener;
    int m_port = -1;
};
} // namespace DevserverTest
