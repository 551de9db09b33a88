#pragma once
// A private connection to the system bus, or to the bus a caller names (a test's own bus),
// for the few calls of one request; closed when it goes. A connection of our own keeps a
// slow or stuck peer from holding up anyone sharing the process-wide one.

#include <gio/gio.h>

#include <expected>
#include <optional>
#include <string>

namespace velto::platform::linux {

// The session bus address, without letting GLib start a bus of its own (its autolaunch
// would leave a daemon behind) when the session has none: $DBUS_SESSION_BUS_ADDRESS, else
// the socket "bus" in $XDG_RUNTIME_DIR. The error: there is no session bus.
std::expected<std::string, std::string> session_bus_address();

// A private connection to the session bus (session_bus_address), or the reason there is
// none; the caller closes and releases it.
std::expected<GDBusConnection*, std::string> open_session_bus();

class SystemBusConnection {
public:
    // On failure `get()` is null and the error is handed to the caller's `on_error`, which
    // frees it.
    template <typename OnError>
    SystemBusConnection(const std::optional<std::string>& bus_address, OnError&& on_error) {
        GError* error = nullptr;
        connection_ = open(bus_address, &error);
        if (connection_ == nullptr) on_error(error);
    }
    ~SystemBusConnection();
    SystemBusConnection(const SystemBusConnection&) = delete;
    SystemBusConnection& operator=(const SystemBusConnection&) = delete;

    GDBusConnection* get() const { return connection_; }

private:
    static GDBusConnection* open(const std::optional<std::string>& bus_address, GError** error);

    GDBusConnection* connection_ = nullptr;
};

}  // namespace velto::platform::linux
