/*
 * Finds a bus address, from the environment or a fixed default for the system bus, and gives it to
 * GLib for a blocking connect that also authenticates and registers with the bus. The session path
 * turns a failure into text, while the system path passes the GError up to the constructor.
 * Neither uses GLib's shared connection, so each result has one owner who must close and
 * unreference it.
 */
#include "platform/linux/system_bus.hpp"

#include <sys/stat.h>

#include <cstdlib>

namespace velto::platform::linux {

std::expected<std::string, std::string> session_bus_address() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return std::string(address);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
        std::string socket = std::string(runtime) + "/bus";
        struct stat st {};
        // With XDG_RUNTIME_DIR set to /run/user/1000 this gives unix:path=/run/user/1000/bus; a
        // missing path or an ordinary file there counts as no bus.
        if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + socket;
    }
    return std::unexpected(std::string("there is no session bus"));
}

std::expected<GDBusConnection*, std::string> open_session_bus() {
    auto address = session_bus_address();
    if (!address) return std::unexpected(address.error());
    GError* error = nullptr;
    GDBusConnection* opened = g_dbus_connection_new_for_address_sync(
        address->c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (opened == nullptr) {
        // Copied before the error that owns the message is freed.
        std::string why = error != nullptr ? error->message : "unknown failure";
        if (error != nullptr) g_error_free(error);
        return std::unexpected("the session bus cannot be reached: " + why);
    }
    // With this on, GLib would end the whole process when the bus drops the connection.
    g_dbus_connection_set_exit_on_close(opened, FALSE);
    return opened;
}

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
        // A failed close, as on a connection already closed, is ignored, and the reference is
        // released either way.
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
}

}  // namespace velto::platform::linux
