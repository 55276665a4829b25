#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// One running program per settings folder. The first start on a folder claims it: a well-known name on
// the session bus, or, without a bus, a lock file (flock) and a listening socket in the runtime folder.
// A later start asks the holder to come forward and ends. The name and the files carry a hash of the
// folder, so that starts with different homes never meet. The kernel lets go of the name, the lock
// and the socket when a process ends in any way, so a start after a crash finds the claim free; a
// socket file left behind is replaced by whoever takes the lock.
class SingleInstance
{
  public:
    enum class Outcome
    {
        First,      // this process holds the claim
        HandedOver, // another process holds it and was asked to come forward
        Unanswered, // another process holds it but did not answer by the deadline
        Unclaimed,  // neither the bus nor the lock could be used
    };

    enum class Channel
    {
        None,
        SessionBus,
        Socket,
    };

    struct Options
    {
        std::string folder;       // the settings folder the claim is for
        std::string busAddress;   // the session bus; empty: there is none
        std::string socketFolder; // where the lock and the socket go when the bus cannot be used
        std::chrono::milliseconds deadline{std::chrono::seconds(5)};
    };

    // The session bus of the environment, and $XDG_RUNTIME_DIR (else `folder` itself) for the socket.
    static Options ForFolder(const std::string& folder);

    // Claims, or asks the holder to come forward; waits at most the options' deadline.
    explicit SingleInstance(const Options& options);
    // Gives the claim up (the name, the lock, the socket file).
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Outcome Result() const;
    Channel Via() const;
    // The process that came forward, as it said; 0 when unknown.
    long OtherPid() const;
    // Why the claim was not made or not answered; empty otherwise.
    const std::string& Problem() const;

    // While this process holds the claim, `activate` runs on the GLib default main context (the one
    // the toolkit runs) each time a later start asks it to come forward.
    void OnActivate(std::function<void()> activate);

    struct State;

  private:
    std::shared_ptr<State> m_state;
};

// 16 hexadecimal digits of the SHA-256 of the folder's canonical path.
std::string InstanceKey(const std::string& folder);

// The bus name of the claim for `folder`, "org.brimel.Brimel.I" and the key.
std::string InstanceBusName(const std::string& folder);

// What the start does after the claim.
struct StartVerdict
{
    bool run = true;     // false: the process ends with `status`
    int status = 0;      // the exit status when it does not run
    std::string message; // a line for standard error, with its line end; empty: nothing to say
};

StartVerdict DecideStart(SingleInstance::Outcome outcome, long otherPid, const std::string& problem);
