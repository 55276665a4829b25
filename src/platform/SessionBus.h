#pragma once

#include <string>

// The address of the user's session bus: DBUS_SESSION_BUS_ADDRESS, else the user bus in the runtime
// folder ($XDG_RUNTIME_DIR/bus); empty when there is none. Unlike GLib's own look-up this never
// launches a bus: nobody we look for would be on a bus we started.
std::string SessionBusAddress();
