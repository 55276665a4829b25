/*
 * Runs a small HTTP server on the loopback interface that reads one request per connection and
 * lets a configurable behaviour answer it. One thread accepts connections and each gets a thread
 * of its own in Serve, which records the request and then calls the behaviour. m_lock guards the
 * requests, the open sockets and the connection threads. The waits run in short slices and look at
 * m_stopping between them, so that the destructor can end the threads. The static functions at the
 * end build ready-made behaviours.
 */
#include "support/HostilePeer.h"

#include "support/Locked.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace
{
// No connection is served longer than this, whatever the behaviour asks.
constexpr auto SafetyLimit = std::chrono::seconds(120);

std::string Lower(std::string text)
{
    // The character passes through unsigned char because std::tolower is undefined for negative
    // values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The value of header `name` (lower case) in `head`, or "".
std::string HeaderValue(const std::string& head, const std::string& name)
{
    // The search begins at the first line break, so the request line is never taken for a header.
    // For "POST / HTTP/1.1", then "Content-Length: 12", the name content-length gives "12".
    std::size_t start = 0;
    while ((start = head.find("\r\n", start)) != std::string::npos)
    {
        start += 2;
        std::size_t end = head.find("\r\n", start);
        std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos && Lower(line.substr(0, colon)) == name)
        {
            std::size_t value = line.find_first_not_of(" \t", colon + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return std::string();
}

// Reads until `wanted` bytes are in `buffer` or `done` says so; false when the client went away.
template <typename Done>
bool ReadUntil(int socket, std::string& buffer, const std::atomic<bool>& stopping, Done done)
{
    // The limit covers the whole call and not each recv, so a client that trickles bytes cannot
    // extend it.
    auto limit = std::chrono::steady_clock::now() + SafetyLimit;
    char chunk[8192];
    while (!done())
    {
        if (stopping || std::chrono::steady_clock::now() > limit)
            return false;
        pollfd ready{socket, POLLIN, 0};
        // A timeout and an interrupted poll both lead back to the top, where the stop flag and the
        // limit are checked.
        if (poll(&ready, 1, 100) <= 0)
            continue;
        ssize_t got = recv(socket, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}
} // namespace

bool HostilePeer::Connection::Send(std::string_view bytes)
{
    while (!bytes.empty())
    {
        if (m_stopping)
            return false;
        pollfd ready{m_socket, POLLOUT, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        // send may take only part of the bytes, and the loop carries on with the rest.
        // MSG_NOSIGNAL makes a client that hung up show as an error here instead of a SIGPIPE that
        // would end the test process. The socket is blocking, so a large send can wait inside the
        // call; the destructor's shutdown ends that wait.
        ssize_t sent = send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool HostilePeer::Connection::Pause(std::chrono::milliseconds pause)
{
    auto end = std::chrono::steady_clock::now() + pause;
    while (std::chrono::steady_clock::now() < end)
    {
        if (m_stopping)
            return false;
        // Sleeps in slices so that stopping is noticed soon: a pause of 50 ms becomes about 20, 20
        // and 10.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(20), end - std::chrono::steady_clock::now()));
    }
    return !m_stopping;
}

HostilePeer::HostilePeer(Behaviour behaviour) : m_behaviour(std::move(behaviour))
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so peers running side by side do not collide;
    // getsockname below tells which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 16) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot start the hostile peer");
    m_port = ntohs(address.sin_port);
    // Started last, when the socket already listens, so clients can connect as soon as the
    // constructor returns.
    m_acceptor = std::thread([this] { Accept(); });
}

HostilePeer::~HostilePeer()
{
    // The acceptor is joined first, so no socket or thread can be added after this point.
    m_stopping = true;
    m_acceptor.join();
    close(m_listener);
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Wakes threads that are blocked on a socket. The descriptors are not closed here, as each
        // Serve closes its own.
        for (int socket : m_sockets)
            shutdown(socket, SHUT_RDWR);
        connections.swap(m_connections);
    }
    // Joined without the lock, because Serve takes it at its end and would otherwise wait forever.
    for (std::thread& connection : connections)
        connection.join();
}

std::string HostilePeer::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::string HostilePeer::LoopbackBaseUrl() const
{
    return "http://localhost:" + std::to_string(m_port) + "/";
}

std::vector<HostilePeer::Request> HostilePeer::Requests() const
{
    return UnderLock(m_lock, [this] { return m_requests; });
}

std::size_t HostilePeer::RequestCount() const
{
    return UnderLock(m_lock, [this] { return m_requests.size(); });
}

void HostilePeer::Accept()
{
    while (!m_stopping)
    {
        pollfd ready{m_listener, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        int socket = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        // The socket and its thread are added under one lock. Threads that have finished stay in
        // the list until the destructor joins them.
        std::lock_guard<std::mutex> guard(m_lock);
        m_sockets.push_back(socket);
        m_connections.emplace_back([this, socket] { Serve(socket); });
    }
}

void HostilePeer::Serve(int socket)
{
    std::string buffer;
    bool complete =
        ReadUntil(socket, buffer, m_stopping, [&] { return buffer.find("\r\n\r\n") != std::string::npos; });
    if (complete)
    {
        std::size_t headEnd = buffer.find("\r\n\r\n") + 4;
        std::string head = buffer.substr(0, headEnd);
        // A missing or non-numeric length gives 0 and so an empty body; a body is read only when
        // the client announces its size.
        std::size_t length = std::strtoul(HeaderValue(head, "content-length").c_str(), nullptr, 10);
        // The first read may already have brought part of the body, so the whole buffer is
        // measured, head included.
        complete = ReadUntil(socket, buffer, m_stopping, [&] { return buffer.size() >= headEnd + length; });
        if (complete)
        {
            Request request;
            std::size_t space = head.find(' ');
            request.method = head.substr(0, space);
            // For "POST /a HTTP/1.1" the spaces are at 4 and 7, so this takes 7 - 4 - 1 = 2
            // characters from 5: "/a".
            request.target = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
            request.authorization = HeaderValue(head, "authorization");
            request.body = buffer.substr(headEnd, length);
            std::size_t index = 0;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                // Taken under the same lock as the insertion, so concurrent connections get
                // different indexes. The request is stored before the behaviour runs, so a test
                // that has its reply also finds the request in Requests.
                index = m_requests.size();
                m_requests.push_back(request);
            }
            Connection connection(socket, m_stopping);
            m_behaviour(request, index, connection);
        }
    }
    shutdown(socket, SHUT_RDWR);
    std::lock_guard<std::mutex> guard(m_lock);
    // Removal and close share one lock. Otherwise the destructor could shut down a descriptor
    // number that had meanwhile been given to something else.
    m_sockets.erase(std::find(m_sockets.begin(), m_sockets.end(), socket));
    close(socket);
}

std::string HostilePeer::Reply(const std::string& xml)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(xml.size()) + "\r\nConnection: close\r\n\r\n" + xml;
}

HostilePeer::Behaviour HostilePeer::Answer(const std::string& xml)
{
    // The text is captured by copy, since the behaviour is called after the argument may be gone.
    return [xml](const Request&, std::size_t, Connection& connection) { connection.Send(Reply(xml)); };
}

HostilePeer::Behaviour HostilePeer::Drip(const std::string& body, std::chrono::milliseconds interval)
{
    return [body, interval](const Request&, std::size_t, Connection& connection)
    {
        if (!connection.Send("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n"))
            return;
        // Each gap is short but they add up: 100 bytes at 50 ms take at least 5 seconds. The loop
        // ends early when the client leaves or the peer stops.
        for (char byte : body)
            if (!connection.Pause(interval) || !connection.Send(std::string_view(&byte, 1)))
                return;
    };
}

HostilePeer::Behaviour HostilePeer::Huge(std::size_t bytes)
{
    return [bytes](const Request&, std::size_t, Connection& connection)
    {
        const std::string open = "<korvatin rc=\"OK\">";
        const std::string close = "</korvatin>";
        const std::string row = "<r a=\"1\"/>";
        // The tags take 18 and 11 bytes and a row 10. For 1000 bytes that makes 97 rows, and 1
        // space of padding brings the body to exactly the announced length. `bytes` must be at
        // least 29, the size of the two tags.
        std::size_t rows =
            bytes > open.size() + close.size() ? (bytes - open.size() - close.size()) / row.size() : 0;
        std::size_t padding = bytes - open.size() - close.size() - rows * row.size();
        if (!connection.Send(
                "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(bytes) +
                "\r\nConnection: close\r\n\r\n" + open + std::string(padding, ' ')))
            return;
        std::string chunk;
        // One block of 60,000 bytes is sent again and again, so memory use does not grow with
        // `bytes`; the last send takes only the rows still due.
        for (int i = 0; i < 6000; ++i)
            chunk += row;
        std::size_t perChunk = 6000;
        while (rows > 0)
        {
            std::size_t now = std::min(rows, perChunk);
            if (!connection.Send(std::string_view(chunk.data(), now * row.size())))
                return;
            rows -= now;
        }
        connection.Send(close);
    };
}

HostilePeer::Behaviour HostilePeer::RedirectTo(const std::string& location)
{
    return [location](const Request&, std::size_t, Connection& connection)
    {
        // Status 307 asks the client to repeat the same method and body at the new place, unlike
        // 302, where many clients turn a POST into a GET.
        connection.Send("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + location +
                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    };
}

HostilePeer::Behaviour HostilePeer::DemandCredentials()
{
    return [](const Request&, std::size_t, Connection& connection)
    {
        // A client that answers the challenge sends a second request, whose credentials then show
        // in its `authorization` field.
        connection.Send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"peer\"\r\n"
                        "Content-Length: 0\r\nConnection: close\r\n\r\n");
    };
}

HostilePeer::Behaviour HostilePeer::AlternateIterations(long first, long second)
{
    return [first, second](const Request&, std::size_t index, Connection& connection)
    {
        // The index counts requests over all connections of this peer. With 1000 and 2000 the
        // replies say 1000, 2000, 1000 and so on.
        long count = index % 2 == 0 ? first : second;
        connection.Send(Reply("<korvatin rc=\"SERVER_iterations\"><error iterations=\"" +
                              std::to_string(count) + "\"/></korvatin>"));
    };
}
