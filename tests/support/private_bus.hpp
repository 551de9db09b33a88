#pragma once
// For tests that talk D-Bus: a dbus-daemon of the test's own on a socket in a temporary
// folder, and a python-dbusmock template on it, so that nothing reaches the machine's own
// buses or services. The bus address is put in the environment variables the caller names
// before anything connects; both children are stopped when the object goes away, and go
// with the test should it die without its destructors.

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.hpp"

namespace velto::test {

// Polls `condition` every 20 ms until it holds or `deadline` has passed.
template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class PrivateBus {
public:
    // `address_variables`: the environment variables that are to name this bus, e.g.
    // DBUS_SESSION_BUS_ADDRESS, and DBUS_SYSTEM_BUS_ADDRESS for a system service.
    explicit PrivateBus(std::initializer_list<const char*> address_variables) {
        address_ = "unix:path=" + (dir_.path() / "bus").string();
        for (const char* variable : address_variables) ::setenv(variable, address_.c_str(), 1);
        bus_pid_ = spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address_});
        if (!wait_until([this] { return connect(); }, std::chrono::seconds(20)))
            throw std::runtime_error("the private bus did not start");
    }
    ~PrivateBus() {
        if (connection_ != nullptr) {
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        stop(mock_pid_);
        stop(bus_pid_);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Starts dbusmock with `arguments` (after `python3 -m dbusmock`) and waits until it owns
    // `name`; `what` names the mock in the error when it does not.
    void start_mock(const std::vector<std::string>& arguments, const char* name, const std::string& what) {
        std::vector<std::string> argv{"/usr/bin/python3", "-m", "dbusmock"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        mock_pid_ = spawn(argv);
        if (!wait_until([this, name] { return has_owner(name); }, std::chrono::seconds(30)))
            throw std::runtime_error("the " + what + " did not take its name");
    }

    const std::string& address() const { return address_; }
    // The test's own connection to the bus, for calls on the mock.
    GDBusConnection* connection() const { return connection_; }

private:
    static pid_t spawn(const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        if (pid < 0) throw std::runtime_error("fork failed");
        return pid;
    }
    static void stop(pid_t pid) {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }

    bool connect() {
        GError* error = nullptr;
        connection_ = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (error != nullptr) g_error_free(error);
        return connection_ != nullptr;
    }
    bool has_owner(const char* name) {
        GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply == nullptr) return false;
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
        return owned;
    }

    TempDir dir_;
    std::string address_;
    pid_t bus_pid_ = -1;
    pid_t mock_pid_ = -1;
    GDBusConnection* connection_ = nullptr;
};

}  // namespace velto::test
