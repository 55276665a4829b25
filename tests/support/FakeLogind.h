#pragma once

#include "support/BusPeer.h"

#include <string>

// Stands in for logind on a test's private bus: owns org.freedesktop.login1, answers
// Manager.GetSessionByPID (and GetSession for one session id) with one session's object path, and
// emits the signals logind sends when the screen is to be locked or the machine goes to sleep. Its
// answers come from the main context of the thread that made it, so that thread must run it (a
// window test's event loop does).
//
// A window test that locks through the desktop:
//   PrivateBus bus;                    // before the main window starts
//   bus.UseForSessionAndSystem();      // DBUS_SYSTEM_BUS_ADDRESS (and the session's) name this bus,
//                                      // so neither the real logind nor the real screen saver is seen
//   FakeLogind logind(bus.Address());  // ASSERT_TRUE(logind.Ready())
//   ... start the main window; it asks for its session in the background ...
//   PumpUntil([&] { if (logind.SessionQueries() > 0) logind.EmitLock(); return /* locked */; });
// Lock is emitted again on each pass: the program subscribes only after it has the answer, so the
// first signals may come before it listens; locking twice is harmless.
class FakeLogind
{
  public:
    static constexpr const char* Name = "org.freedesktop.login1";
    static constexpr const char* ManagerPath = "/org/freedesktop/login1";
    static constexpr const char* DefaultSessionPath = "/org/freedesktop/login1/session/_31";

    struct Options
    {
        std::string sessionPath = DefaultSessionPath;
        bool answerByProcess = true; // GetSessionByPID finds the session, for any process
        std::string sessionId;       // GetSession finds it under this id; empty: for none
    };

    explicit FakeLogind(const std::string& address) : FakeLogind(address, Options()) {}
    FakeLogind(const std::string& address, Options options);
    ~FakeLogind();
    FakeLogind(const FakeLogind&) = delete;
    FakeLogind& operator=(const FakeLogind&) = delete;

    // Connected, owning the name and serving the manager object.
    bool Ready() const { return m_registration != 0; }
    const std::string& SessionPath() const { return m_options.sessionPath; }
    // How often a program asked which session it belongs to (answered or not).
    int SessionQueries() const { return m_queries; }

    // Session.Lock on `sessionPath` (the fake's own session when empty).
    bool EmitLock(const std::string& sessionPath = {});
    // Manager.PrepareForSleep(start).
    bool EmitPrepareForSleep(bool start);

    BusPeer& Peer() { return m_peer; }

  private:
    static void MethodCalled(GDBusConnection* connection, const char* sender, const char* path,
                             const char* interface, const char* method, GVariant* parameters,
                             struct _GDBusMethodInvocation* invocation, void* self);

    BusPeer m_peer;
    Options m_options;
    unsigned m_registration = 0;
    int m_queries = 0;
};
