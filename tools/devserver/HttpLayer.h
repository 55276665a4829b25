#pragma once

#include <atomic>
#include <memory>
#include <string>

class Service;
namespace httplib
{
class Server;
}

// The HTTP face of the service: POST "/korvatin/api.php" with a form body on 127.0.0.1 only. Every
// answer of the endpoint is a "korvatin" document with status 200, also for bodies that are not a
// form. Requests run on the server's worker threads.
class HttpLayer
{
  public:
    explicit HttpLayer(Service& service);
    ~HttpLayer();
    HttpLayer(const HttpLayer&) = delete;
    HttpLayer& operator=(const HttpLayer&) = delete;

    // Binds 127.0.0.1:`port` (0: a free port). The bound port, or -1.
    int Bind(int port);
    // Serves until Stop; false when the listening failed.
    bool Listen();
    // Returns once a Listen on another thread accepts requests (so that a Stop is not lost).
    void WaitUntilListening() const;
    void Stop();

  private:
    std::unique_ptr<httplib::Server> m_server;
    std::atomic<bool> m_listenEnded{false};
};

// The reply to one request body with its content type (the endpoint without the transport).
std::string AnswerRequest(Service& service, const std::string& contentType, const std::string& body,
                          const std::string& peer);
