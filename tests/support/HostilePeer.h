#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A misbehaving service on 127.0.0.1 for the tests of hostile replies. It speaks HTTP/1.1 over a
// raw socket, so that it can do what a well-behaved server library would not: drip a body, stream an
// endless reply, redirect elsewhere, demand credentials, alternate its demands. Every request that
// arrives is recorded; each connection serves one request and is closed.
class HostilePeer
{
  public:
    struct Request
    {
        std::string method;
        std::string target; // path and query as sent
        std::string authorization;
        std::string body;
    };

    // The raw connection of one request, for a behaviour to write to.
    class Connection
    {
      public:
        Connection(int socket, const std::atomic<bool>& stopping) : m_socket(socket), m_stopping(stopping) {}
        // False once the client has gone or the peer is stopping.
        bool Send(std::string_view bytes);
        // Waits `pause`; false when the peer is stopping.
        bool Pause(std::chrono::milliseconds pause);

      private:
        int m_socket;
        const std::atomic<bool>& m_stopping;
    };

    // What the peer does with one request; `index` counts the requests from 0.
    using Behaviour = std::function<void(const Request& request, std::size_t index, Connection& connection)>;

    explicit HostilePeer(Behaviour behaviour);
    ~HostilePeer();
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:PORT/".
    std::string BaseUrl() const;
    // "http://localhost:PORT/", the loopback base URL the programs accept from their configuration.
    std::string LoopbackBaseUrl() const;

    std::vector<Request> Requests() const;
    std::size_t RequestCount() const;

    // A complete reply with status 200 and `xml` as its body.
    static std::string Reply(const std::string& xml);
    // The canned misbehaviours.
    static Behaviour Answer(const std::string& xml);
    // Headers for `body`, then one byte of it every `interval`.
    static Behaviour Drip(const std::string& body, std::chrono::milliseconds interval);
    // A reply of `bytes` bytes (announced in Content-Length): a valid document of small repeated rows.
    static Behaviour Huge(std::size_t bytes);
    // 307 to `location`.
    static Behaviour RedirectTo(const std::string& location);
    // 401 with a Basic challenge, for every request.
    static Behaviour DemandCredentials();
    // "SERVER_iterations" with `first` and `second` in turn, for ever.
    static Behaviour AlternateIterations(long first, long second);

  private:
    void Accept();
    void Serve(int socket);

    Behaviour m_behaviour;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    mutable std::mutex m_lock;
    std::vector<std::thread> m_connections;
    std::vector<int> m_sockets;
    std::vector<Request> m_requests;
};
