#pragma once

#include "support/HostilePeer.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// A proxy of ours in front of the development service, for the cases where the service acted on a
// request and the client never learns it: every request is forwarded as it came, and then, as the
// test's plan says for it, the service's reply is passed on, dropped (the connection is closed),
// held back for `delay` before it is passed on, or replaced by a 500.
class ForwardingProxy
{
  public:
    enum class Fault
    {
        None,
        DropReply,
        DelayReply,
        Answer500,
    };
    // What to do with the reply to the request of `command` that is the `index`-th (from 0) of that command.
    using Plan = std::function<Fault(const std::string& command, std::size_t index)>;

    ForwardingProxy(std::string upstreamBase, Plan plan, std::chrono::milliseconds delay);

    // "http://127.0.0.1:PORT/".
    std::string BaseUrl() const { return m_peer.BaseUrl(); }
    // The commands that arrived, in order.
    std::vector<std::string> Commands() const;

  private:
    void Serve(const HostilePeer::Request& request, std::size_t index, HostilePeer::Connection& connection);

    std::string m_upstream;
    Plan m_plan;
    std::chrono::milliseconds m_delay;
    HostilePeer m_peer;
};
