#pragma once

#include <string>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

// A test's own connection to a bus. It can own well-known names and emit signals, and the objects it
// exports answer on the main context of the thread that exported them, so a test can stand in for a
// desktop service. Every call on the bus has a deadline.
class BusPeer
{
  public:
    explicit BusPeer(const std::string& address);
    ~BusPeer();
    BusPeer(const BusPeer&) = delete;
    BusPeer& operator=(const BusPeer&) = delete;

    bool Connected() const { return m_connection != nullptr; }
    GDBusConnection* Connection() const { return m_connection; }
    std::string UniqueName() const;

    // Becomes the primary owner of `name`; false when someone else has it or the bus refused.
    bool Own(const std::string& name);

    // Emits a signal to every listener, or only to the connection `destination`, and hands it to the
    // bus before returning. `parameters` may be floating; it is consumed.
    bool Emit(const std::string& path, const std::string& interface, const std::string& member,
              GVariant* parameters, const std::string& destination = {});

    // The unique names of every other connection on the bus.
    std::vector<std::string> Others() const;

    // Pings every other connection. When it returns, each of them has received everything this peer
    // sent before, and a GDBus connection has queued its signal callbacks on their main contexts.
    void Sync() const;

  private:
    GDBusConnection* m_connection = nullptr;
};
