/*
 * Lets one process per folder hold a claim, and lets later processes ask that holder to come
 * forward. The constructor tries the session bus first and turns to a lock file with a Unix socket
 * when the bus fails, both against one deadline. Each way loops: try to claim, else ask the
 * holder, else pause and try again. The result lands in a shared State, which the GLib callbacks
 * also hold, so it outlives the object while a callback still needs it. Requests to the holder are
 * served on the default main context, so they wait until that context runs.
 */
#include "platform/SingleInstance.h"

#include "ground/Diagnostics.h"
#include "platform/SessionBus.h"

#include <gio/gio.h>
#include <glib-unix.h>

#include <wx/intl.h>
#include <wx/string.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using Outcome = SingleInstance::Outcome;
using Channel = SingleInstance::Channel;

struct SingleInstance::State
{
    Options options;
    Outcome outcome = Outcome::Unclaimed;
    Channel via = Channel::None;
    long otherPid = 0;
    std::string problem;
    std::function<void()> activate;
    bool alive = true;

    GDBusConnection* connection = nullptr;
    guint registration = 0;

    // The open descriptor carries the lock: closing it, or the end of the process, releases it.
    int lockFd = -1;
    int listenFd = -1;
    guint listenSource = 0;
    std::string socketPath;
};

namespace
{
using State = SingleInstance::State;
using StateRef = std::shared_ptr<State>;

constexpr const char* ObjectPath = "/org/brimel/Brimel";
constexpr const char* InterfaceName = "org.brimel.Brimel";
constexpr const char* Introspection = "<node><interface name='org.brimel.Brimel'>"
                                      "<method name='Activate'><arg type='u' name='pid' direction='out'/>"
                                      "</method></interface></node>";
constexpr const char* Request = "activate\n";
// A later start that connected to the socket has this long to say what it wants.
constexpr guint ClientSeconds = 2;
// Between two tries while the holder is coming or going.
constexpr std::chrono::milliseconds RetryPause(50);

// The result is at least 1, since poll returns at once on 0 and waits forever on a negative
// number, and GDBus reads -1 as its default timeout. A deadline passed 200 ms ago gives -200 and
// so 1; callers must check the clock themselves to stop.
gint RemainingMilliseconds(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return static_cast<gint>(std::clamp<long long>(left, 1, INT_MAX));
}

// Frees the error, so a caller that wants to test its code must do so before this call. A null
// error yields a generic text.
std::string TakeError(GError* error)
{
    std::string text = error && error->message ? error->message : "unknown error";
    if (error)
        g_error_free(error);
    return text;
}

// Runs the holder's reaction so that nothing thrown reaches GLib.
void RunActivate(const StateRef& state) noexcept
{
    try
    {
        if (state->alive && state->activate)
            state->activate();
    }
    catch (const std::exception& e)
    {
        // Building or writing the warning may throw too, and an exception leaving this noexcept
        // function would end the process.
        try
        {
            Warning(wxString::Format("Single instance: coming forward failed: %s", e.what()));
        }
        catch (...)
        {
        }
    }
    catch (...)
    {
    }
}

// ---- The session bus ----

struct Connecting
{
    GDBusConnection* connection = nullptr;
    GError* error = nullptr;
    bool done = false;
};

void ConnectDone(GObject*, GAsyncResult* result, gpointer data)
{
    auto* connecting = static_cast<Connecting*>(data);
    connecting->connection = g_dbus_connection_new_for_address_finish(result, &connecting->error);
    connecting->done = true;
}

gboolean CancelConnect(gpointer cancellable)
{
    g_cancellable_cancel(G_CANCELLABLE(cancellable));
    return G_SOURCE_REMOVE;
}

// A private connection, made on a context of our own so that a bus that accepts and then says nothing
// costs no more than the deadline.
GDBusConnection* ConnectBy(const std::string& address, Clock::time_point until, std::string& problem)
{
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    GSource* deadline = g_timeout_source_new(static_cast<guint>(RemainingMilliseconds(until)));
    g_source_set_callback(deadline, CancelConnect, g_object_ref(cancellable), g_object_unref);
    g_source_attach(deadline, context);
    Connecting connecting;
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    g_dbus_connection_new_for_address(address.c_str(), flags, nullptr, cancellable, ConnectDone, &connecting);
    // Cancelling does not end the loop directly: it makes the connect finish with an error, which
    // calls ConnectDone. Leaving earlier would let that callback write to a `connecting` that no
    // longer exists.
    while (!connecting.done)
        g_main_context_iteration(context, TRUE);
    g_source_destroy(deadline);
    g_source_unref(deadline);
    g_object_unref(cancellable);
    // Popped before Register runs, because GDBus delivers an object's method calls on the context
    // that is the thread default at registration; left in place, they would go to this context,
    // which nobody iterates afterwards.
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    if (!connecting.connection)
        problem = "the session bus: " + TakeError(connecting.error);
    return connecting.connection;
}

void MethodCalled(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                  GDBusMethodInvocation* invocation, gpointer data)
{
    // A copy, not a reference, so that State survives even if the reaction destroys the
    // SingleInstance and with it the registered StateRef.
    const StateRef state = *static_cast<StateRef*>(data);
    if (g_strcmp0(method, "Activate") != 0)
    {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                              "No such method");
        return;
    }
    // The answer goes out before the reaction, so that a slow reaction does not use up the
    // caller's deadline.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", static_cast<guint32>(::getpid())));
    RunActivate(state);
}

bool Register(const StateRef& state, std::string& problem)
{
    GError* error = nullptr;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(Introspection, &error);
    if (!node)
    {
        problem = TakeError(error);
        return false;
    }
    static const GDBusInterfaceVTable vtable = {MethodCalled, nullptr, nullptr, {}};
    state->registration = g_dbus_connection_register_object(
        state->connection, ObjectPath, node->interfaces[0], &vtable, new StateRef(state),
        [](gpointer data) { delete static_cast<StateRef*>(data); }, &error);
    g_dbus_node_info_unref(node);
    if (state->registration == 0)
    {
        problem = TakeError(error);
        return false;
    }
    return true;
}

enum class Asked
{
    Answered,
    Gone,     // nobody holds the name (any more): claim again
    NoAnswer, // the holder did not answer in time
};

// A holder that owns the name but does not yet run its main loop leaves the call pending, so this
// ends in NoAnswer unless that loop starts in time.
Asked AskOverBus(State& state, const std::string& name, Clock::time_point until)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        state.connection, name.c_str(), ObjectPath, InterfaceName, "Activate", nullptr, G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, RemainingMilliseconds(until), nullptr, &error);
    if (reply)
    {
        guint32 pid = 0;
        g_variant_get(reply, "(u)", &pid);
        g_variant_unref(reply);
        state.otherPid = static_cast<long>(pid);
        return Asked::Answered;
    }
    const bool timedOut = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    state.problem = TakeError(error);
    // Any other failure: the holder went away meanwhile, or has not yet put its object up.
    return timedOut ? Asked::NoAnswer : Asked::Gone;
}

// The name, or the holder asked to come forward; false when the bus cannot be used at all.
bool ClaimOnBus(const StateRef& state, Clock::time_point until)
{
    State& self = *state;
    self.connection = ConnectBy(self.options.busAddress, until, self.problem);
    if (!self.connection)
        return false;
    g_dbus_connection_set_exit_on_close(self.connection, FALSE);
    const std::string name = InstanceBusName(self.options.folder);
    self.via = Channel::SessionBus;
    // The object goes up first, so that a later start finds it as soon as it finds the name.
    if (!Register(state, self.problem))
        return false;
    // Each round either gets the name or asks its owner. If the owner exits between the two calls,
    // the second fails as Gone and the next round can win the name.
    while (true)
    {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            self.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", name.c_str(), 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, RemainingMilliseconds(until), nullptr, &error);
        if (!reply)
        {
            self.problem = "the session bus: " + TakeError(error);
            return false;
        }
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
        if (answer == 1 /* PRIMARY_OWNER */)
        {
            self.outcome = Outcome::First;
            self.problem.clear();
            return true;
        }
        switch (AskOverBus(self, name, until))
        {
        case Asked::Answered:
            self.outcome = Outcome::HandedOver;
            self.problem.clear();
            return true;
        case Asked::NoAnswer:
            // Returns true although nothing was claimed: the bus did work, so the constructor must
            // not go on to the socket. `problem` keeps the reason.
            self.outcome = Outcome::Unanswered;
            return true;
        case Asked::Gone:
            break;
        }
        if (Clock::now() >= until)
        {
            self.outcome = Outcome::Unanswered;
            return true;
        }
        std::this_thread::sleep_for(RetryPause);
    }
}

// Does nothing without a connection, so the constructor can call it after any failed bus attempt
// and the destructor again later. Closing the private connection is also what makes the bus
// release the name.
void LeaveBus(State& state)
{
    if (!state.connection)
        return;
    if (state.registration != 0)
        g_dbus_connection_unregister_object(state.connection, state.registration);
    state.registration = 0;
    g_dbus_connection_close(state.connection, nullptr, nullptr, nullptr);
    g_object_unref(state.connection);
    state.connection = nullptr;
}

// ---- The lock and the socket ----

struct Client
{
    StateRef state;
    int fd = -1;
    // Source ids. A callback about to return G_SOURCE_REMOVE zeroes its own first, because GLib
    // then destroys that source itself and EndClient must not remove it a second time.
    guint readable = 0;
    guint deadline = 0;
    std::string received;
};

void EndClient(Client* client)
{
    if (client->readable != 0)
        g_source_remove(client->readable);
    if (client->deadline != 0)
        g_source_remove(client->deadline);
    ::close(client->fd);
    delete client;
}

// Collects bytes until they equal Request. After "acti", a true prefix, it waits for more; "quit",
// "activate\nx" or an end of stream closes the connection without an answer.
gboolean ClientReadable(gint fd, GIOCondition, gpointer data)
{
    auto* client = static_cast<Client*>(data);
    char buffer[64];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return G_SOURCE_CONTINUE;
    if (got > 0)
        client->received.append(buffer, static_cast<std::size_t>(got));
    const bool asked = client->received == Request;
    if (!asked && got > 0 && client->received.size() < std::strlen(Request) &&
        std::string(Request).rfind(client->received, 0) == 0)
        return G_SOURCE_CONTINUE;
    if (asked)
    {
        const std::string answer = "ok " + std::to_string(::getpid()) + "\n";
        (void)!::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
    // Copied out because EndClient deletes the client, and the reaction runs after the connection
    // is closed.
    const StateRef state = client->state;
    client->readable = 0;
    EndClient(client);
    if (asked)
        RunActivate(state);
    return G_SOURCE_REMOVE;
}

gboolean ClientTooSlow(gpointer data)
{
    auto* client = static_cast<Client*>(data);
    client->deadline = 0;
    EndClient(client);
    return G_SOURCE_REMOVE;
}

gboolean Accept(gint fd, GIOCondition, gpointer data)
{
    const StateRef& state = *static_cast<StateRef*>(data);
    const int connection = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0)
        return G_SOURCE_CONTINUE;
    auto* client = new Client{state, connection, 0, 0, {}};
    client->readable = g_unix_fd_add(connection, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                     ClientReadable, client);
    // Limits how long a silent client can keep its descriptor open. Whichever of the two callbacks
    // finishes first cancels the other through EndClient.
    client->deadline = g_timeout_add_seconds(ClientSeconds, ClientTooSlow, client);
    return G_SOURCE_CONTINUE;
}

// False when the path does not fit with its terminating zero: on Linux sun_path has 108 bytes, so
// 107 characters pass and 108 do not. `address` is then left without a path.
bool SocketAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// With the lock held: a socket file left by a holder that died is replaced.
bool Listen(const StateRef& state)
{
    State& self = *state;
    sockaddr_un address;
    SocketAddress(self.socketPath, address);
    ::unlink(self.socketPath.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0)
    {
        self.problem = "the socket " + self.socketPath + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    self.listenFd = fd;
    self.listenSource = g_unix_fd_add_full(G_PRIORITY_DEFAULT, fd, G_IO_IN, Accept, new StateRef(state),
                                           [](gpointer data) { delete static_cast<StateRef*>(data); });
    return true;
}

Asked AskOverSocket(State& state, Clock::time_point until)
{
    sockaddr_un address;
    SocketAddress(state.socketPath, address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Asked::Gone;
    // A holder that has the lock but no socket yet, or a socket left behind: try again.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    {
        state.problem = std::string("the socket does not answer: ") + std::strerror(errno);
        ::close(fd);
        return Asked::Gone;
    }
    std::string reply;
    bool sent =
        ::send(fd, Request, std::strlen(Request), MSG_NOSIGNAL) == static_cast<ssize_t>(std::strlen(Request));
    // A poll that times out or is interrupted goes back to the loop condition, where the clock
    // decides. recv runs only after poll has reported something, since this socket is a blocking
    // one.
    while (sent && reply.find('\n') == std::string::npos && Clock::now() < until)
    {
        pollfd wait = {fd, POLLIN, 0};
        if (::poll(&wait, 1, RemainingMilliseconds(until)) <= 0)
            continue;
        char buffer[64];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (reply.rfind("ok ", 0) == 0 && reply.find('\n') != std::string::npos)
    {
        // For "ok 4711\n" parsing starts after the three characters of "ok " and stops at the line
        // end, giving 4711.
        state.otherPid = std::strtol(reply.c_str() + 3, nullptr, 10);
        return Asked::Answered;
    }
    state.problem = "the running program did not answer on its socket";
    // A connection closed without a byte in reply, with time left, fits a holder that is shutting
    // down, so the caller tries the lock again. A partial or foreign reply, a failed send or a
    // passed deadline is NoAnswer.
    return Clock::now() < until && reply.empty() && sent ? Asked::Gone : Asked::NoAnswer;
}

enum class Locked
{
    Taken,
    Held, // by another process
    Failed,
};

Locked TakeLock(State& state, const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        state.problem = "the lock " + path + ": " + std::strerror(errno);
        return Locked::Failed;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK rather than block past the deadline;
    // the caller then asks the holder instead.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
    {
        state.lockFd = fd;
        return Locked::Taken;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return Locked::Held;
    state.problem = "the lock " + path + ": " + std::strerror(error);
    return Locked::Failed;
}

// The lock decides who is first, and the socket only carries the request. Since the lock is taken
// before Listen, a later start can find the lock held and no socket yet; AskOverSocket then
// reports Gone and the loop tries again.
void ClaimBySocket(const StateRef& state, Clock::time_point until)
{
    State& self = *state;
    const std::string base = self.options.socketFolder + "/brimel-" + InstanceKey(self.options.folder);
    self.socketPath = base + ".socket";
    const std::string lockPath = base + ".lock";
    sockaddr_un address;
    if (self.options.socketFolder.empty() || !SocketAddress(self.socketPath, address))
    {
        self.problem += (self.problem.empty() ? "" : "; ") + std::string("no folder for the socket");
        return;
    }
    self.via = Channel::Socket;
    while (true)
    {
        switch (TakeLock(self, lockPath))
        {
        case Locked::Failed:
            self.outcome = Outcome::Unclaimed;
            return;
        case Locked::Taken:
            // A holder without a socket could not be asked to come forward, so a failed Listen
            // gives the lock back.
            if (!Listen(state))
            {
                ::close(self.lockFd);
                self.lockFd = -1;
                self.outcome = Outcome::Unclaimed;
                return;
            }
            self.outcome = Outcome::First;
            self.problem.clear();
            return;
        case Locked::Held:
            break;
        }
        switch (AskOverSocket(self, until))
        {
        case Asked::Answered:
            self.outcome = Outcome::HandedOver;
            self.problem.clear();
            return;
        case Asked::NoAnswer:
            self.outcome = Outcome::Unanswered;
            return;
        case Asked::Gone:
            break;
        }
        if (Clock::now() >= until)
        {
            self.outcome = Outcome::Unanswered;
            return;
        }
        std::this_thread::sleep_for(RetryPause);
    }
}

void LeaveSocket(State& state)
{
    // Clients already accepted are not ended here; they finish or time out on their own, and
    // `alive` keeps them from running the reaction.
    if (state.listenSource != 0)
        g_source_remove(state.listenSource);
    state.listenSource = 0;
    // Only a process that listened may delete the file, because socketPath is also set in one that
    // was handed over, where the file belongs to the holder. It goes while the lock is still held:
    // with the lock released first, a new holder could already have bound its own socket there.
    if (state.listenFd >= 0)
    {
        ::close(state.listenFd);
        ::unlink(state.socketPath.c_str());
    }
    state.listenFd = -1;
    // The lock file stays: removing it while another start opens it would let two take a lock.
    if (state.lockFd >= 0)
        ::close(state.lockFd);
    state.lockFd = -1;
}
} // namespace

SingleInstance::Options SingleInstance::ForFolder(const std::string& folder)
{
    Options options;
    options.folder = folder;
    options.busAddress = SessionBusAddress();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    options.socketFolder = runtime && *runtime ? runtime : folder;
    return options;
}

SingleInstance::SingleInstance(const Options& options) : m_state(std::make_shared<State>())
{
    m_state->options = options;
    // Both ways share this one deadline. If a silent bus uses it up, the socket way still tries
    // the lock once but no longer waits for a holder's answer.
    const Clock::time_point until = Clock::now() + options.deadline;
    if (!options.busAddress.empty() && ClaimOnBus(m_state, until))
        return;
    LeaveBus(*m_state);
    m_state->via = Channel::None;
    m_state->outcome = Outcome::Unclaimed;
    ClaimBySocket(m_state, until);
}

SingleInstance::~SingleInstance()
{
    // Cleared first so that a callback holding its own StateRef no longer starts the reaction
    // during or after teardown.
    m_state->alive = false;
    LeaveBus(*m_state);
    LeaveSocket(*m_state);
}

SingleInstance::Outcome SingleInstance::Result() const
{
    return m_state->outcome;
}

SingleInstance::Channel SingleInstance::Via() const
{
    return m_state->via;
}

long SingleInstance::OtherPid() const
{
    return m_state->otherPid;
}

const std::string& SingleInstance::Problem() const
{
    return m_state->problem;
}

// Set this before the default main context runs: requests are not dispatched earlier, so none is
// missed. One served while `activate` is empty is still answered with the process id, but nothing
// else happens.
void SingleInstance::OnActivate(std::function<void()> activate)
{
    m_state->activate = std::move(activate);
}

std::string InstanceKey(const std::string& folder)
{
    std::string canonical = folder;
    // Resolving links and dots gives a folder one key however it is spelled, so a start through a
    // link meets the others. A path that cannot be resolved, such as a missing folder, is hashed
    // as given.
    if (char* resolved = ::realpath(folder.c_str(), nullptr))
    {
        canonical = resolved;
        std::free(resolved);
    }
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, canonical.c_str(), -1);
    std::string key(digest, 16);
    g_free(digest);
    return key;
}

std::string InstanceBusName(const std::string& folder)
{
    // The letter before the key is needed: an element of a bus name may not begin with a digit,
    // and a hexadecimal hash often does.
    return "org.brimel.Brimel.I" + InstanceKey(folder);
}

// Only HandedOver stops the start. Both uncertain outcomes let it run with a warning, so a hung
// holder or an unusable folder does not lock the user out; First keeps the defaults, which are to
// run and say nothing.
StartVerdict DecideStart(SingleInstance::Outcome outcome, long otherPid, const std::string& problem)
{
    StartVerdict verdict;
    switch (outcome)
    {
    case Outcome::First:
        break;
    case Outcome::HandedOver:
        verdict.run = false;
        verdict.message =
            (otherPid > 0
                 ? wxString::Format(_("brimel: handed over to the Brimel already running (process %ld)."),
                                    otherPid)
                 : wxString(_("brimel: handed over to the Brimel already running.")))
                .utf8_string() +
            "\n";
        break;
    case Outcome::Unanswered:
        verdict.message =
            wxString::Format(
                _("brimel: another Brimel runs for this user but did not answer (%s); starting anyway."),
                wxString::FromUTF8(problem))
                .utf8_string() +
            "\n";
        break;
    case Outcome::Unclaimed:
        verdict.message =
            wxString::Format(_("brimel: cannot tell whether Brimel already runs (%s); starting anyway."),
                             wxString::FromUTF8(problem))
                .utf8_string() +
            "\n";
        break;
    }
    return verdict;
}
