#pragma once

#include <memory>
#include <string>

class ProgramRunner;

// A message bus of the test's own: dbus-daemon with a minimal configuration that listens on a socket
// in a fresh folder of the private home and starts no services. Stopped when the object goes. Tests
// point DBUS_SESSION_BUS_ADDRESS and DBUS_SYSTEM_BUS_ADDRESS at it, never at the machine's buses.
class PrivateBus
{
  public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Whether the bus runs; when not, the failure has been added to the running test.
    bool Started() const { return !m_address.empty(); }
    // The address to connect to, as dbus-daemon printed it.
    const std::string& Address() const { return m_address; }

    // Sets both bus addresses of the environment to this bus (and forgets XDG_SESSION_ID), so that
    // whatever the process connects to from now on is this bus.
    void UseForSessionAndSystem() const;

    // With `bus`, a private bus in use for the session and the system; without, both bus addresses
    // lead to nothing in `folder`, as on a machine whose session has no bus (and null is returned).
    static std::unique_ptr<PrivateBus> InUseOrNone(bool bus, const std::string& folder);

  private:
    std::unique_ptr<ProgramRunner> m_daemon;
    std::string m_address;
};
