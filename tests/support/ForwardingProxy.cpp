/*
 * Forwards each request to the upstream service first and only then decides what the client hears,
 * so a planned fault never prevents the service from acting. The peer accepts connections and
 * calls Serve, which posts the body upstream, works out which occurrence of its command this is
 * and asks the plan for a fault. The peer's record of requests is the only history kept.
 */
#include "support/ForwardingProxy.h"

#include "DevserverTestSupport.h"

namespace
{
// The form field "cmd" of a form body, or "".
std::string CommandOf(const std::string& body)
{
    // Matches only at the start of a field: in "a=1&cmd=open&x=2" the second field starts at 4 and
    // ends at 12, giving the 4 characters from 8, "open". The value is not percent-decoded.
    std::size_t start = 0;
    while (start <= body.size())
    {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        if (body.compare(start, 4, "cmd=") == 0)
            return body.substr(start + 4, end - start - 4);
        start = end + 1;
    }
    return {};
}
} // namespace

// The callback uses the other members, so m_peer is declared last: it is built after them and
// destroyed before them.
ForwardingProxy::ForwardingProxy(std::string upstreamBase, Plan plan, std::chrono::milliseconds delay)
    : m_upstream(std::move(upstreamBase)), m_plan(std::move(plan)), m_delay(delay),
      m_peer([this](const HostilePeer::Request& request, std::size_t index,
                    HostilePeer::Connection& connection) { Serve(request, index, connection); })
{
}

std::vector<std::string> ForwardingProxy::Commands() const
{
    std::vector<std::string> commands;
    for (const HostilePeer::Request& request : m_peer.Requests())
        commands.push_back(CommandOf(request.body));
    return commands;
}

void ForwardingProxy::Serve(const HostilePeer::Request& request, std::size_t index,
                            HostilePeer::Connection& connection)
{
    // Drops the leading slash, so that a base ending in "/" does not yield a double one.
    const std::string target =
        !request.target.empty() && request.target.front() == '/' ? request.target.substr(1) : request.target;
    const DevserverTest::HttpResult reply =
        DevserverTest::PostTo(m_upstream + target, request.body, "application/x-www-form-urlencoded");
    const std::string command = CommandOf(request.body);
    const std::vector<std::string> commands = Commands();
    std::size_t earlier = 0;
    // Counts only requests before this one, as later ones may already be recorded. With open,
    // save, open, index 2 gives `earlier` 1.
    for (std::size_t i = 0; i < index && i < commands.size(); ++i)
        earlier += commands[i] == command ? 1 : 0;
    const Fault fault = m_plan ? m_plan(command, earlier) : Fault::None;
    switch (fault)
    {
    case Fault::DropReply:
        return; // the peer closes the connection: the service acted, the client hears nothing
    case Fault::Answer500:
        connection.Send(
            "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    case Fault::DelayReply:
        // False means the peer is stopping, so no reply is sent.
        if (!connection.Pause(m_delay))
            return;
        break;
    case Fault::None:
        break;
    }
    // Without a fault that ends the exchange earlier, an upstream failure or any status but 200
    // reaches the client as 502, not as the original status.
    if (!reply.m_ok || reply.m_status != 200)
    {
        connection.Send("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    connection.Send(HostilePeer::Reply(reply.m_body));
}
