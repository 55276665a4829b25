#pragma once

// A request pool posting to a server of the test's on 127.0.0.1, and a caller that catches the
// replies on the main thread.
#include "ReplyCatcher.h"
#include "ground/AppProperties.h"
#include "ground/Diagnostics.h"
#include "messaging/ThreadSend.h"
#include "support/RecordingPrompts.h"

#include <gtest/gtest.h>

#include <memory>

class PoolFixture : public testing::Test
{
  protected:
    void SetUp() override
    {
        Diagnostics::ResetForTests();
        RecordingPrompts::Installed().Clear();
        Properties().Clear();
        AppProperty::AppName.Set("brimel");
        AppProperty::AppVersion.Set("2.0.2");
    }

    void TearDown() override
    {
        m_pool.reset();
        ProcessMainThreadEvents();
        Properties().Clear();
    }

    void StartPool(const wxString& baseUrl, ThreadSend::Timing timing)
    {
        AppProperty::BaseUrl.Set(baseUrl);
        m_pool = std::make_unique<ThreadSend>(timing);
    }

    // Posts `request` and waits for its final reply.
    ReplyCatcher::Caught Send(wxEVENT request, const wxString& command = "brimelgetdata")
    {
        m_pool->Post(request, command);
        EXPECT_TRUE(m_caller.WaitFor(m_caller.m_caught.size() + 1));
        return m_caller.m_caught.empty() ? ReplyCatcher::Caught{wxEVENT(), nullptr, false}
                                         : m_caller.m_caught.back();
    }

    // Whether `reply` is the failure of the transfer (rc 2) with `description`, or one starting with
    // it when `prefix`.
    static testing::AssertionResult Failed(ReplyCatcher::Caught reply, const wxString& description,
                                           bool prefix = false)
    {
        const long rc = reply.event.GetLong("rc");
        const wxString said = reply.event.GetString("errordesc");
        if (rc == 2 && (prefix ? said.StartsWith(description) : said == description))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "rc " << rc << ", errordesc \"" << said.utf8_string() << "\"";
    }

    ReplyCatcher m_caller;
    std::unique_ptr<ThreadSend> m_pool;
};
