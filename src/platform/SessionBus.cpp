/*
 * Takes the bus address from the environment, else builds one from a socket that stat confirms.
 */
#include "platform/SessionBus.h"

#include <gio/gio.h>

#include <sys/stat.h>

std::string SessionBusAddress()
{
    if (const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    const std::string path = std::string(runtime) + "/bus";
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return {};
    // A D-Bus address reserves characters such as commas and semicolons, so the path is escaped
    // first.
    gchar* escaped = g_dbus_address_escape_value(path.c_str());
    std::string address = std::string("unix:path=") + escaped;
    g_free(escaped);
    return address;
}
