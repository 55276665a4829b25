#pragma once

#include "net/Http.h"

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Names another file of trusted certificates for every https request while it lives (a machine
// whose store is missing or broken); the system's store comes back after it.
class CertificateStoreScope
{
  public:
    explicit CertificateStoreScope(const std::string& file) { Http::SetCertificateStore(file); }
    ~CertificateStoreScope() { Http::SetCertificateStore(std::string()); }
    CertificateStoreScope(const CertificateStoreScope&) = delete;
    CertificateStoreScope& operator=(const CertificateStoreScope&) = delete;
};

// The words a failed request carries when https cannot read the store `file`.
inline std::string UnreadableStoreText(const std::string& file)
{
    return "The system's certificate store (" + file +
           ") could not be read; install the ca-certificates package.";
}

// A real HTTP (or HTTPS, with a fresh self-signed certificate) server on 127.0.0.1 for the tests.
// It records every request that reaches a handler and answers through the test's handler.
class TestServer
{
  public:
    struct Received
    {
        std::string path;   // without the query
        std::string target; // path and query as sent
        std::string body;
        std::string authorization;
        httplib::Params query;
    };

    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    enum class Kind
    {
        Http,
        SelfSignedHttps,
    };

    explicit TestServer(Handler handler, Kind kind = Kind::Http);
    ~TestServer();

    int Port() const { return m_port; }
    // "http://127.0.0.1:PORT/" (or https), the form of the service base URL.
    std::string BaseUrl() const;

    std::vector<Received> Requests() const;
    std::size_t RequestCount() const;
    // Waits (bounded by a generous safety limit) until `count` requests have arrived.
    bool WaitForRequests(std::size_t count) const;

    // For handlers: waits for one permit from Release(), or for the server to stop.
    void Hold();
    void Release(int permits = 1);

    // Answers with a reply document.
    static void Reply(httplib::Response& response, const std::string& xml);

  private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    Kind m_kind;
    std::string m_certFolder;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<Received> m_requests;
    int m_permits = 0;
    bool m_stopping = false;
};
