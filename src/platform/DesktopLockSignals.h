#pragma once

#include <functional>
#include <memory>

// Follows the desktop's signs that the person has left: logind locking our session or putting the
// machine to sleep (system bus), and the screen saver starting (session bus). Only the owner of
// the service's well-known name is listened to. `onLock` runs on the main thread, the GLib default
// main context that the toolkit runs; construct and destroy the watcher there too.
//
// Start-up never waits for a bus: connecting and asking logind for our session happen in the
// background. A bus that is absent or does not answer is simply not watched.
class DesktopLockSignals
{
  public:
    enum class Reason
    {
        SessionLock, // logind's Lock for our own session
        Sleep,       // logind's PrepareForSleep(true)
        ScreenSaver, // the screen saver's ActiveChanged(true)
    };

    explicit DesktopLockSignals(std::function<void(Reason)> onLock);
    // Unsubscribes and closes the connections; no call of `onLock` follows, not even for signals
    // already received and waiting on the main context.
    ~DesktopLockSignals();
    DesktopLockSignals(const DesktopLockSignals&) = delete;
    DesktopLockSignals& operator=(const DesktopLockSignals&) = delete;

    // Whether the signal behind `reason` is followed: subscribed, and the bus has taken the
    // subscription in, so that a signal sent from now on arrives.
    bool Watching(Reason reason) const;

    // Whether connecting to a bus or asking logind for our session is still under way.
    bool Starting() const;

    struct State;

  private:
    std::shared_ptr<State> m_state;
};
