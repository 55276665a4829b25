/*
 * Acts as a second D-Bus client, so a test can own names, emit signals and wait until other
 * connections have received them. The constructor connects to the given address, and the methods
 * do their work through blocking calls on that connection. Failed GDBus calls are added to the
 * running test as non-fatal failures, except for a failed Ping in Sync. Without a connection the
 * object stays usable: methods return false, an empty string or an empty list. Call Sync after
 * Emit when the receiver must have the signal before the test goes on.
 */
#include "support/BusPeer.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace
{
constexpr gint CallMilliseconds = 10000;

// A call to the bus itself; the reply, or null with the failure added to the running test.
GVariant* CallBus(GDBusConnection* connection, const char* method, GVariant* parameters,
                  const char* replyType)
{
    GError* error = nullptr;
    // A reply of any type but replyType counts as an error. The call consumes floating parameters;
    // the caller must unref the reply.
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        parameters, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, CallMilliseconds, nullptr, &error);
    if (!reply)
    {
        ADD_FAILURE() << method << " on the bus failed: " << (error ? error->message : "?");
        g_clear_error(&error);
    }
    return reply;
}
} // namespace

BusPeer::BusPeer(const std::string& address)
{
    GError* error = nullptr;
    // The message bus flag makes GDBus say Hello to the bus, which is what assigns the unique
    // name.
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    m_connection = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
    if (!m_connection)
    {
        ADD_FAILURE() << "cannot connect to " << address << ": " << (error ? error->message : "?");
        g_clear_error(&error);
    }
}

BusPeer::~BusPeer()
{
    if (m_connection)
    {
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
    }
}

std::string BusPeer::UniqueName() const
{
    const char* name = m_connection ? g_dbus_connection_get_unique_name(m_connection) : nullptr;
    return name ? name : "";
}

bool BusPeer::Own(const std::string& name)
{
    if (!m_connection)
        return false;
    // With this flag the bus answers at once instead of queueing the request behind the present
    // owner. Asking again for a name already held gives a different code from PrimaryOwner, so Own
    // returns false then too.
    constexpr guint32 DoNotQueue = 4;
    constexpr guint32 PrimaryOwner = 1;
    GVariant* reply =
        CallBus(m_connection, "RequestName", g_variant_new("(su)", name.c_str(), DoNotQueue), "(u)");
    if (!reply)
        return false;
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    return result == PrimaryOwner;
}

bool BusPeer::Emit(const std::string& path, const std::string& interface, const std::string& member,
                   GVariant* parameters, const std::string& destination)
{
    // Takes over a floating reference, so the parameters are freed below even when there is no
    // connection to send on.
    if (parameters)
        g_variant_ref_sink(parameters);
    bool sent = false;
    if (m_connection)
    {
        GError* error = nullptr;
        // An empty destination becomes null, which broadcasts the signal. The flush runs only
        // after a successful emit, so error is set at most once.
        sent = g_dbus_connection_emit_signal(
                   m_connection, destination.empty() ? nullptr : destination.c_str(), path.c_str(),
                   interface.c_str(), member.c_str(), parameters, &error) &&
               g_dbus_connection_flush_sync(m_connection, nullptr, &error);
        if (!sent)
            ADD_FAILURE() << "cannot emit " << member << ": " << (error ? error->message : "?");
        g_clear_error(&error);
    }
    if (parameters)
        g_variant_unref(parameters);
    return sent;
}

std::vector<std::string> BusPeer::Others() const
{
    std::vector<std::string> names;
    GVariant* reply = m_connection ? CallBus(m_connection, "ListNames", nullptr, "(as)") : nullptr;
    if (!reply)
        return names;
    GVariantIter* iter = nullptr;
    const gchar* name = nullptr;
    g_variant_get(reply, "(as)", &iter);
    const std::string own = UniqueName();
    // Unique names start with a colon, so each connection is listed once and well-known names are
    // skipped: from "org.freedesktop.DBus", ":1.0" and its own ":1.1", only ":1.0" stays. "&s"
    // borrows the text from the reply, so it is copied before the unref.
    while (g_variant_iter_loop(iter, "&s", &name))
        if (name[0] == ':' && own != name)
            names.emplace_back(name);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return names;
}

void BusPeer::Sync() const
{
    // The bus keeps the order of messages between two connections, so an answered Ping means that
    // signals sent earlier to that peer have arrived, though not that its handlers have run.
    for (const std::string& name : Others())
    {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            m_connection, name.c_str(), "/", "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
            G_DBUS_CALL_FLAGS_NONE, CallMilliseconds, nullptr, &error);
        // A connection that closed meanwhile has nothing left to take in.
        if (reply)
            g_variant_unref(reply);
        g_clear_error(&error);
    }
}
