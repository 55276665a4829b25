/*
 * Passes failure facts to one replaceable notifier, kept behind a mutex.
 */
#include "ground/FailureReports.h"

#include <mutex>
#include <utility>

namespace
{
std::mutex& NotifierLock()
{
    static std::mutex lock;
    return lock;
}

FailureReports::Notifier& Installed()
{
    static FailureReports::Notifier notifier;
    return notifier;
}
} // namespace

void ReportFailure(const FailureFacts& facts)
{
    FailureReports::Notifier notifier;
    {
        std::lock_guard<std::mutex> guard(NotifierLock());
        // Calling a copy also lets the notifier itself call SetNotifier without blocking on this
        // non-recursive mutex; a copy taken just before a replacement may still run after it.
        notifier = Installed();
    }
    // Called outside the lock: the notifier may show a modal message.
    if (notifier)
        notifier(facts);
}

namespace FailureReports
{
Notifier SetNotifier(Notifier notifier)
{
    std::lock_guard<std::mutex> guard(NotifierLock());
    return std::exchange(Installed(), std::move(notifier));
}
} // namespace FailureReports
