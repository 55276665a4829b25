// brimel-cli's open against a service that takes the request and never answers.
#include "cli/ConsoleOpen.h"

#include "cli/ConsoleInput.h"
#include "crypto/KeyDerivation.h"
#include "ground/PropertyStore.h"
#include "messaging/ThreadSend.h"
#include "support/HostilePeer.h"

#include <gtest/gtest.h>

namespace
{
TEST(ConsoleOpenDeadline, AServiceThatNeverAnswersEndsTheOpenAsANetworkFailure)
{
    HostilePeer peer([](const HostilePeer::Request&, std::size_t, HostilePeer::Connection& connection)
                     { connection.Pause(std::chrono::seconds(90)); });
    Properties().SetString("URLPrefix2", peer.BaseUrl());
    Properties().SetString("KorvatinAppName", "brimel");
    Properties().SetString("KorvatinVersion", "2.0.2");
    SetIterationCount(1); // no key derivation worth waiting for
    auto pool = std::make_unique<ThreadSend>();
    ConsoleInput input(true);
    {
        ConsoleOpen open(input, *pool, std::chrono::seconds(1));
        EXPECT_FALSE(open.Open("someone@example.com", "password", wxString()));
        EXPECT_EQ(open.FailureExit(), ExitNetwork);
        EXPECT_NE(open.FailureLine().Find("did not answer in time"), wxNOT_FOUND) << open.FailureLine();
    }
    pool.reset(); // aborts the attempt still waiting
    EXPECT_EQ(peer.RequestCount(), 1u);
    SetIterationCount(500);
    Properties().Clear();
}
} // namespace
