/*
 * Checks the worker pool base class: copying of posted messages, queueing when both workers are
 * busy, and the end of the threads. A small pool with a blocking handler makes this repeatable,
 * since a message stays in its handler until the test grants a permit. The last test applies the
 * same thread count and name checks to the real request pool and the two pools it owns.
 */
#include "messaging/Threads.h"

#include "messaging/ThreadSend.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace
{
// A pool whose handler records each message and then waits for a permit, to hold its workers busy.
class GatedPool : public Threads
{
  public:
    GatedPool() : Threads("gated") {}
    // The workers run this class's ProcessMsg and use its mutex, so they have to be stopped here,
    // before the members are destroyed. The permits come first, because a worker still waiting for
    // one would never end.
    ~GatedPool() override
    {
        Open(1000);
        StopWorkers();
    }

    bool ProcessMsg(wxEVENT& message) override
    {
        wxString command = message.GetString("cmd");
        // Handled before the lock and the permit, so a worker can be told to end even when no
        // permits are left.
        if (command == "exit")
            return false;
        std::unique_lock<std::mutex> guard(m_lock);
        // Recorded before the wait, so a message counts as started while it is still blocking its
        // worker.
        m_started.push_back(message.GetString("name"));
        m_changed.notify_all();
        // Waiting gives up the lock, which lets the second worker record its message and lets Open
        // add permits.
        m_changed.wait(guard, [this] { return m_permits > 0; });
        --m_permits;
        ++m_finished;
        m_changed.notify_all();
        return true;
    }

    void Open(int permits)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_permits += permits;
        m_changed.notify_all();
    }

    // Waits (bounded by a generous safety limit) until `count` messages have started.
    std::vector<wxString> WaitForStarted(std::size_t count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // The wait also ends at the time limit, so the list can be shorter than asked for; callers
        // check its size or content.
        m_changed.wait_for(guard, std::chrono::seconds(60), [&] { return m_started.size() >= count; });
        return m_started;
    }

    std::size_t Started()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_started.size();
    }

  private:
    // Guards the list and both counters, which the workers and the test thread share.
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<wxString> m_started;
    // Permits add up and are kept, so one granted before a message arrives is not lost.
    int m_permits = 0;
    int m_finished = 0;
};

TEST(Threads, PostWritesTheCommandIntoTheSendersSetAndTheCopy)
{
    GatedPool pool;
    pool.Open(1);
    wxEVENT message;
    message.SetString("cmd", "old");
    message.SetString("name", "first");
    ASSERT_TRUE(pool.Post(message, "new"));
    EXPECT_EQ(message.GetString("cmd"), "new");
    // The queued message is a copy, so the handler sees "first" whether it runs before or after
    // this line.
    message.SetString("name", "changed after posting");
    EXPECT_EQ(pool.WaitForStarted(1), std::vector<wxString>{"first"});
}

TEST(Threads, AThirdMessageWaitsUntilAWorkerIsFree)
{
    GatedPool pool;
    for (const char* name : {"one", "two", "three"})
    {
        wxEVENT message;
        message.SetString("name", name);
        pool.Post(message, "work");
    }
    ASSERT_EQ(pool.WaitForStarted(2).size(), 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(pool.Started(), 2u); // both workers busy: the third stays queued

    // One permit finishes one message, and only that worker can take "three"; the other is still
    // blocked.
    pool.Open(1);
    std::vector<wxString> started = pool.WaitForStarted(3);
    ASSERT_EQ(started.size(), 3u);
    // "one" and "two" may start in either order, but the third place is certain.
    EXPECT_EQ(started[2], "three");
}

TEST(Threads, StoppingAPoolEndsBothWorkers)
{
    int before = Thread::Running();
    {
        // The inner scope destroys the pool before the last count is taken.
        GatedPool pool;
        EXPECT_EQ(pool.WorkerNames(), (std::vector<wxString>{"gated0", "gated1"}));
        EXPECT_EQ(Thread::Running(), before + 2);
    }
    EXPECT_EQ(Thread::Running(), before);
}

TEST(Threads, TheRequestPoolRunsSixWorkersUntilItIsDeleted)
{
    int before = Thread::Running();
    auto pool = std::make_unique<ThreadSend>();
    EXPECT_EQ(Thread::Running(), before + 6);
    EXPECT_EQ(pool->WorkerNames(), (std::vector<wxString>{"threadsend0", "threadsend1"}));
    EXPECT_EQ(pool->Receive().WorkerNames(), (std::vector<wxString>{"threadreceive0", "threadreceive1"}));
    EXPECT_EQ(pool->Timeout().WorkerNames(), (std::vector<wxString>{"threadtimeout0", "threadtimeout1"}));
    pool.reset();
    EXPECT_EQ(Thread::Running(), before);
}
} // namespace
