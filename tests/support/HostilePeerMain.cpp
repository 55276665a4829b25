// hostile-peer MODE [ARGUMENT]: the tests' misbehaving service on 127.0.0.1, for trying the programs
// against it by hand. Prints its loopback base URL and serves until standard input ends (at most ten
// minutes).
//   drip MILLISECONDS      a valid reply, one byte every MILLISECONDS after the headers
//   huge BYTES             a valid reply of BYTES bytes of small rows
//   redirect URL           307 to URL
//   credentials            401 with a Basic challenge
//   iterations A B         "SERVER_iterations" with A and B in turn
#include "support/HostilePeer.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const char* argument = argc > 2 ? argv[2] : "0";
    HostilePeer::Behaviour behaviour;
    if (mode == "drip")
        behaviour =
            HostilePeer::Drip("<korvatin rc=\"OK\"><data xml=\"" + std::string(400, 'a') + "\"/></korvatin>",
                              std::chrono::milliseconds(std::atol(argument)));
    else if (mode == "huge")
        behaviour = HostilePeer::Huge(std::strtoull(argument, nullptr, 10));
    else if (mode == "redirect")
        behaviour = HostilePeer::RedirectTo(argument);
    else if (mode == "credentials")
        behaviour = HostilePeer::DemandCredentials();
    else if (mode == "iterations" && argc > 3)
        behaviour = HostilePeer::AlternateIterations(std::atol(argv[2]), std::atol(argv[3]));
    else
    {
        std::fputs("usage: hostile-peer drip MS | huge BYTES | redirect URL | credentials | iterations A B\n",
                   stderr);
        return 2;
    }
    HostilePeer peer(behaviour);
    std::printf("%s\n", peer.LoopbackBaseUrl().c_str());
    std::fflush(stdout);
    for (int waited = 0; waited < 600 * 10; ++waited)
    {
        pollfd input{0, POLLIN, 0};
        char byte;
        if (poll(&input, 1, 100) > 0 && read(0, &byte, 1) <= 0)
            break;
    }
    std::fprintf(stderr, "hostile-peer: %zu requests\n", peer.RequestCount());
    return 0;
}
