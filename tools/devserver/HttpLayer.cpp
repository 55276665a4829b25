/*
 * Puts a Service behind an HTTP server on the loopback address. Bind comes first, then Listen,
 * which blocks its thread until Stop is called from another one; WaitUntilListening lets that
 * other thread wait for the start.
 */
#include "HttpLayer.h"

#include "FormCoding.h"
#include "Service.h"

#include <httplib.h>

#include <chrono>
#include <thread>

std::string AnswerRequest(Service& service, const std::string& contentType, const std::string& body,
                          const std::string& peer)
{
    // Compares only the start, so a suffix such as "; charset=UTF-8" is accepted.
    if (!contentType.starts_with("application/x-www-form-urlencoded"))
        return RenderReply(ErrorReply("SERVER_badrequest", "the body is not a form"));
    const std::optional<Form> form = ParseForm(body);
    if (!form)
        return RenderReply(ErrorReply("SERVER_badrequest", "the body is not a form"));
    return RenderReply(service.Handle(*form, peer));
}

// The handler keeps a reference to `service`, which must outlive the server.
HttpLayer::HttpLayer(Service& service) : m_server(std::make_unique<httplib::Server>())
{
    m_server->set_payload_max_length(32u * 1024u * 1024u);
    m_server->Post("/korvatin/api.php",
                   [&service](const httplib::Request& request, httplib::Response& response)
                   {
                       response.set_content(AnswerRequest(service, request.get_header_value("Content-Type"),
                                                          request.body, request.remote_addr),
                                            "text/xml; charset=UTF-8");
                   });
    m_server->Get("/", [](const httplib::Request&, httplib::Response& response)
                  { response.set_content("korvatin-devserver: development service\n", "text/plain"); });
}

HttpLayer::~HttpLayer() = default;

int HttpLayer::Bind(int port)
{
    // Port 0 lets the system choose, and the chosen port is returned; a failure gives -1.
    if (port == 0)
        return m_server->bind_to_any_port("127.0.0.1");
    return m_server->bind_to_port("127.0.0.1", port) ? port : -1;
}

bool HttpLayer::Listen()
{
    const bool listened = m_server->listen_after_bind();
    // Set even when listening failed, otherwise WaitUntilListening would loop forever. Its return
    // therefore does not prove that the server runs.
    m_listenEnded = true;
    return listened;
}

void HttpLayer::WaitUntilListening() const
{
    while (!m_server->is_running() && !m_listenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpLayer::Stop()
{
    m_server->stop();
}
