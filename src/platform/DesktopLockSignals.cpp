#include "platform/DesktopLockSignals.h"

#include "ground/Diagnostics.h"
#include "platform/SessionBus.h"

#include <gio/gio.h>

#include <array>
#include <exception>
#include <string>
#include <unistd.h>
#include <vector>

using Reason = DesktopLockSignals::Reason;

struct DesktopLockSignals::State
{
    enum Kind
    {
        System,
        Session,
    };

    // One bus connection of our own: a private connection, so that closing it touches nobody else's
    // use of the bus and a bus that goes away never ends the program.
    struct Bus
    {
        GCancellable* cancellable = nullptr;
        GSource* deadline = nullptr;
        GDBusConnection* connection = nullptr;
        std::vector<guint> subscriptions;
        std::vector<Reason> subscribed; // until the bus has confirmed them
        bool starting = false;
    };

    std::function<void(Reason)> onLock;
    bool alive = true;
    std::string sessionId; // XDG_SESSION_ID, when logind cannot tell our session from our process
    std::array<Bus, 2> buses;
    std::array<bool, 3> watching{};

    ~State()
    {
        for (Bus& bus : buses)
            if (bus.cancellable)
                g_object_unref(bus.cancellable);
    }
};

namespace
{
using State = DesktopLockSignals::State;
using StateRef = std::shared_ptr<State>;

constexpr const char* LogindName = "org.freedesktop.login1";
constexpr const char* LogindPath = "/org/freedesktop/login1";
constexpr const char* ManagerInterface = "org.freedesktop.login1.Manager";
constexpr const char* SessionInterface = "org.freedesktop.login1.Session";
constexpr const char* ScreenSaverName = "org.freedesktop.ScreenSaver";
constexpr const char* ScreenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* BusName = "org.freedesktop.DBus";
constexpr const char* BusPath = "/org/freedesktop/DBus";

// A bus that has not let us in and answered our questions by then counts as absent; a single call
// gets less.
constexpr guint StartSeconds = 10;
constexpr gint CallMilliseconds = 5000;

// What a background step needs when its answer comes. It keeps the state alive; the state says
// whether the watcher still exists.
struct Step
{
    StateRef state;
    State::Kind bus;
    bool byProcess = false;
};

struct Subscriber
{
    StateRef state;
    Reason reason;
};

// Runs `work` so that nothing thrown reaches the GLib code that called us; false when it threw.
template <typename Work> bool Shielded(const char* what, Work&& work) noexcept
{
    try
    {
        work();
        return true;
    }
    catch (const std::exception& e)
    {
        try
        {
            Warning(wxString::Format("Desktop lock signals: %s failed: %s", what, e.what()));
        }
        catch (...)
        {
        }
    }
    catch (...)
    {
        try
        {
            Warning(wxString::Format("Desktop lock signals: %s failed", what));
        }
        catch (...)
        {
        }
    }
    return false;
}

// DBUS_SYSTEM_BUS_ADDRESS, else the system's well-known socket; GLib only reads the environment here.
std::string SystemBusAddress()
{
    std::string result;
    if (gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr))
    {
        result = address;
        g_free(address);
    }
    return result;
}

void EndStart(State::Bus& bus)
{
    bus.starting = false;
    if (bus.deadline)
    {
        g_source_destroy(bus.deadline);
        g_source_unref(bus.deadline);
        bus.deadline = nullptr;
    }
}

void SignalArrived(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                   GVariant* parameters, gpointer data)
{
    // A copy: the watcher may be destroyed by the callback it calls.
    const StateRef state = static_cast<const Subscriber*>(data)->state;
    const Reason reason = static_cast<const Subscriber*>(data)->reason;
    if (!state->alive)
        return;
    if (reason != Reason::SessionLock)
    {
        // Only "(b)" is read; a true value means the lock or the sleep begins.
        if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
            return;
        gboolean begins = FALSE;
        g_variant_get(parameters, "(b)", &begins);
        if (!begins)
            return;
    }
    Shielded("the lock", [&] { state->onLock(reason); });
}

// Only signals sent by the owner of `sender` reach us: the bus routes by the owner, and GDBus drops
// those sent straight to us by anyone else.
void Subscribe(const StateRef& state, State::Kind kind, const char* sender, const char* interface,
               const char* member, const char* path, Reason reason)
{
    State::Bus& bus = state->buses[kind];
    const guint id = g_dbus_connection_signal_subscribe(
        bus.connection, sender, interface, member, path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, SignalArrived,
        new Subscriber{state, reason}, [](gpointer data) { delete static_cast<Subscriber*>(data); });
    bus.subscriptions.push_back(id);
    bus.subscribed.push_back(reason);
}

void Confirmed(GObject* source, GAsyncResult* result, gpointer data)
{
    const std::unique_ptr<Step> step(static_cast<Step*>(data));
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    State& state = *step->state;
    if (state.alive)
    {
        State::Bus& bus = state.buses[step->bus];
        if (reply)
            for (Reason reason : bus.subscribed)
                state.watching[static_cast<std::size_t>(reason)] = true;
        EndStart(bus);
    }
    if (reply)
        g_variant_unref(reply);
}

// A round trip to the bus itself: once it answers, it has taken in every subscription sent before.
void Confirm(const StateRef& state, State::Kind kind)
{
    State::Bus& bus = state->buses[kind];
    g_dbus_connection_call(bus.connection, BusName, BusPath, BusName, "GetId", nullptr, G_VARIANT_TYPE("(s)"),
                           G_DBUS_CALL_FLAGS_NONE, CallMilliseconds, bus.cancellable, Confirmed,
                           new Step{state, kind});
}

void SessionFound(GObject* source, GAsyncResult* result, gpointer data);

void AskSession(const StateRef& state, bool byProcess)
{
    State::Bus& bus = state->buses[State::System];
    GVariant* parameters = byProcess ? g_variant_new("(u)", static_cast<guint32>(::getpid()))
                                     : g_variant_new("(s)", state->sessionId.c_str());
    g_dbus_connection_call(bus.connection, LogindName, LogindPath, ManagerInterface,
                           byProcess ? "GetSessionByPID" : "GetSession", parameters, G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, CallMilliseconds, bus.cancellable, SessionFound,
                           new Step{state, State::System, byProcess});
}

// Follows Lock for the session logind named, or asks again by the session's id.
void FollowSession(const Step& step, GVariant* reply)
{
    if (reply)
    {
        const gchar* path = nullptr;
        g_variant_get(reply, "(&o)", &path);
        Subscribe(step.state, State::System, LogindName, SessionInterface, "Lock", path, Reason::SessionLock);
    }
    else if (step.byProcess && !step.state->sessionId.empty())
        return AskSession(step.state, false);
    // Without an answer there is no session to follow; the sleep signal stays subscribed.
    Confirm(step.state, State::System);
}

void SessionFound(GObject* source, GAsyncResult* result, gpointer data)
{
    const std::unique_ptr<Step> step(static_cast<Step*>(data));
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (step->state->alive &&
        !Shielded("asking logind for our session", [&] { FollowSession(*step, reply); }))
        EndStart(step->state->buses[State::System]);
    if (reply)
        g_variant_unref(reply);
}

void SubscribeOn(const StateRef& state, State::Kind kind)
{
    if (kind == State::System)
    {
        Subscribe(state, kind, LogindName, ManagerInterface, "PrepareForSleep", LogindPath, Reason::Sleep);
        AskSession(state, true);
    }
    else
    {
        Subscribe(state, kind, ScreenSaverName, ScreenSaverName, "ActiveChanged", ScreenSaverPath,
                  Reason::ScreenSaver);
        Confirm(state, kind);
    }
}

void Connected(GObject*, GAsyncResult* result, gpointer data)
{
    const std::unique_ptr<Step> step(static_cast<Step*>(data));
    GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, nullptr);
    const StateRef& state = step->state;
    if (!state->alive || !connection)
    {
        if (connection)
        {
            g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
            g_object_unref(connection);
        }
        if (state->alive)
            EndStart(state->buses[step->bus]);
        return;
    }
    state->buses[step->bus].connection = connection;
    if (!Shielded("subscribing", [&] { SubscribeOn(state, step->bus); }))
        EndStart(state->buses[step->bus]);
}

gboolean CancelStart(gpointer cancellable)
{
    g_cancellable_cancel(G_CANCELLABLE(cancellable));
    return G_SOURCE_REMOVE;
}

void Connect(const StateRef& state, State::Kind kind, const std::string& address)
{
    if (address.empty())
        return;
    State::Bus& bus = state->buses[kind];
    bus.cancellable = g_cancellable_new();
    bus.starting = true;
    bus.deadline = g_timeout_source_new_seconds(StartSeconds);
    g_source_set_callback(bus.deadline, CancelStart, g_object_ref(bus.cancellable), g_object_unref);
    g_source_attach(bus.deadline, g_main_context_get_thread_default());
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    g_dbus_connection_new_for_address(address.c_str(), flags, nullptr, bus.cancellable, Connected,
                                      new Step{state, kind});
}
} // namespace

DesktopLockSignals::DesktopLockSignals(std::function<void(Reason)> onLock)
    : m_state(std::make_shared<State>())
{
    m_state->onLock = std::move(onLock);
    if (const char* id = g_getenv("XDG_SESSION_ID"))
        m_state->sessionId = id;
    Connect(m_state, State::System, SystemBusAddress());
    Connect(m_state, State::Session, SessionBusAddress());
}

DesktopLockSignals::~DesktopLockSignals()
{
    State& state = *m_state;
    state.alive = false;
    for (State::Bus& bus : state.buses)
    {
        if (bus.cancellable)
            g_cancellable_cancel(bus.cancellable);
        EndStart(bus);
        if (!bus.connection)
            continue;
        for (guint id : bus.subscriptions)
            g_dbus_connection_signal_unsubscribe(bus.connection, id);
        bus.subscriptions.clear();
        g_dbus_connection_close(bus.connection, nullptr, nullptr, nullptr);
        g_object_unref(bus.connection);
        bus.connection = nullptr;
    }
}

bool DesktopLockSignals::Watching(Reason reason) const
{
    return m_state->watching[static_cast<std::size_t>(reason)];
}

bool DesktopLockSignals::Starting() const
{
    return m_state->buses[State::System].starting || m_state->buses[State::Session].starting;
}
