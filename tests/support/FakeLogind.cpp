/*
 * Publishes a small manager object on a test bus and answers the session lookups made on it. The
 * constructor takes the bus name first and then registers the object; if either step fails, it
 * records a test failure and the registration stays zero, which Ready reports. From then on GDBus
 * passes method calls to MethodCalled, which finds its object through the user data pointer. The
 * emit functions send their signals over the same connection.
 */
#include "support/FakeLogind.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <utility>

namespace
{
const char* const ManagerInterface = "org.freedesktop.login1.Manager";

// The part of logind's manager interface that a program uses to find its own session.
const char* const ManagerXml = R"(<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="GetSessionByPID"><arg name="pid" type="u" direction="in"/><arg type="o" direction="out"/></method>
    <method name="GetSession"><arg name="id" type="s" direction="in"/><arg type="o" direction="out"/></method>
    <signal name="PrepareForSleep"><arg name="start" type="b"/></signal>
  </interface>
</node>)";
} // namespace

FakeLogind::FakeLogind(const std::string& address, Options options)
    : m_peer(address), m_options(std::move(options))
{
    if (!m_peer.Own(Name))
    {
        ADD_FAILURE() << "the fake logind cannot own " << Name;
        return;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(ManagerXml, nullptr);
    // The two null entries are the property getter and setter; the interface declares no
    // properties.
    static const GDBusInterfaceVTable vtable = {MethodCalled, nullptr, nullptr, {}};
    GError* error = nullptr;
    m_registration = g_dbus_connection_register_object(m_peer.Connection(), ManagerPath, node->interfaces[0],
                                                       &vtable, this, nullptr, &error);
    if (!m_registration)
        ADD_FAILURE() << "the fake logind cannot serve its manager: " << (error ? error->message : "?");
    g_clear_error(&error);
    // The registration holds its own reference to the interface description, so the parsed tree
    // can go now.
    g_dbus_node_info_unref(node);
}

FakeLogind::~FakeLogind()
{
    // The registration carries a raw pointer to this object, so it has to end here, while m_peer
    // still holds the connection.
    if (m_registration)
        g_dbus_connection_unregister_object(m_peer.Connection(), m_registration);
}

void FakeLogind::MethodCalled(GDBusConnection*, const char*, const char*, const char*, const char* method,
                              GVariant* parameters, GDBusMethodInvocation* invocation, void* data)
{
    auto* self = static_cast<FakeLogind*>(data);
    // GDBus turns away methods that the registered XML does not declare, so only the two lookups
    // reach this count.
    ++self->m_queries;
    bool found = false;
    if (g_strcmp0(method, "GetSessionByPID") == 0)
        found = self->m_options.answerByProcess;
    else if (g_strcmp0(method, "GetSession") == 0)
    {
        // The "&s" format borrows the string from `parameters`, so it is not freed here.
        const char* id = nullptr;
        g_variant_get(parameters, "(&s)", &id);
        found = !self->m_options.sessionId.empty() && self->m_options.sessionId == id;
    }
    if (found)
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(o)", self->m_options.sessionPath.c_str()));
    else
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.login1.NoSuchSession",
                                                   "No session found");
}

bool FakeLogind::EmitLock(const std::string& sessionPath)
{
    return m_peer.Emit(sessionPath.empty() ? m_options.sessionPath : sessionPath,
                       "org.freedesktop.login1.Session", "Lock", nullptr);
}

bool FakeLogind::EmitPrepareForSleep(bool start)
{
    return m_peer.Emit(ManagerPath, ManagerInterface, "PrepareForSleep", g_variant_new("(b)", start));
}
