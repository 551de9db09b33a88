#include "platform/linux/system_bus.hpp"

#include <cstdlib>

namespace velto::platform {

GDBusConnection* SystemBusConnection::open(const std::optional<std::string>& bus_address, GError** error) {
    std::string address;
    if (bus_address) address = *bus_address;
    else if (const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS"); env != nullptr && *env != '\0') address = env;
    else address = "unix:path=/var/run/dbus/system_bus_socket";
    return g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error);
}

SystemBusConnection::~SystemBusConnection() {
    if (connection_ != nullptr) {
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
}

}  // namespace velto::platform
