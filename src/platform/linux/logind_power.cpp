/*
 * Carries out power and session requests through logind on the system bus and reads or sets the
 * screen's backlight. Each request that needs logind builds its own short-lived Bus, which opens a
 * connection, makes the calls and turns GLib errors into PowerFailure values. Brightness is read
 * straight from the device's files but written through logind, with both directions converting
 * between percent and the device's own levels. Apart from the options, nothing is kept between
 * requests.
 */
#include "platform/linux/logind_power.hpp"
#include "platform/linux/system_bus.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

namespace velto::platform::linux {

namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
// logind's name for the session of the process that calls.
constexpr const char* kOwnSession = "/org/freedesktop/login1/session/auto";

// Takes ownership of the error and frees it. The name is filled when the failure came back over
// the bus; for a local one, such as a timeout, it stays empty. Stripping removes the
// "GDBus.Error:name:" prefix, leaving the service's own text in the message. A null error gives an
// empty PowerFailure.
PowerFailure failure_of(GError* error) {
    PowerFailure f;
    if (error == nullptr) return f;
    if (gchar* remote = g_dbus_error_get_remote_error(error)) {
        f.name = remote;
        g_free(remote);
        g_dbus_error_strip_remote_error(error);
    }
    f.message = error->message;
    g_error_free(error);
    return f;
}

// One bus connection for one request; closed when it goes.
class Bus {
public:
    Bus(const LogindOptions& options)
        : timeout_(options.call_timeout_ms),
          bus_(options.bus_address, [this](GError* error) { failure_ = failure_of(error); }),
          connection_(bus_.get()) {}

    // The reply of one method call (the arguments' floating reference is taken).
    std::expected<GVariant*, PowerFailure> call(const char* path, const char* interface, const char* method,
                                                GVariant* arguments) {
        // An opening that failed is reported here, at the first call, with the failure the
        // constructor stored. The arguments have no taker in that case, so their floating
        // reference is sunk and dropped to free them.
        if (connection_ == nullptr) {
            if (arguments != nullptr) g_variant_unref(g_variant_ref_sink(arguments));
            return std::unexpected(failure_);
        }
        GError* error = nullptr;
        // The call consumes the floating arguments, and the caller owns the reply and has to unref
        // it. No reply type is demanded, so a caller that unpacks the value checks its type first,
        // as own_session does.
        GVariant* reply = g_dbus_connection_call_sync(connection_, kService, path, interface, method, arguments, nullptr,
                                                      G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_, nullptr, &error);
        if (reply == nullptr) return std::unexpected(failure_of(error));
        return reply;
    }

    std::expected<void, PowerFailure> call_void(const char* path, const char* interface, const char* method,
                                                GVariant* arguments) {
        auto reply = call(path, interface, method, arguments);
        if (!reply) return std::unexpected(reply.error());
        g_variant_unref(*reply);
        return {};
    }

    // Our own session's object: the one logind lists for our process, else its alias for
    // the caller's session.
    std::string own_session() {
        // A failed lookup is not reported: the alias path is used, and the call that follows gives
        // its own error if that does not work either.
        auto reply = call(kManagerPath, kManager, "GetSessionByPID", g_variant_new("(u)", static_cast<guint32>(::getpid())));
        if (!reply) return kOwnSession;
        std::string path;
        if (g_variant_is_of_type(*reply, G_VARIANT_TYPE("(o)"))) {
            const gchar* p = nullptr;
            g_variant_get(*reply, "(&o)", &p);
            // The "&o" format lends a pointer into the reply, so the path is copied before the
            // reply is released.
            path = p;
        }
        g_variant_unref(*reply);
        return path.empty() ? kOwnSession : path;
    }

private:
    int timeout_;
    PowerFailure failure_;  // before the bus: its opening may write it
    SystemBusConnection bus_;
    GDBusConnection* connection_;
};

// Reads the leading number of a file and ignores what follows, such as the newline. A file that is
// missing, empty or does not start with a number gives the same error.
std::expected<std::uint64_t, std::string> read_number(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::uint64_t value = 0;
    if (!(in >> value)) return std::unexpected("Cannot read " + file.string());
    return value;
}

class LogindPower final : public Power {
public:
    explicit LogindPower(LogindOptions options) : options_(std::move(options)) {}

    // The FALSE sent with the first four actions is logind's "interactive" flag: the user is not
    // asked for a password, and a request that would need one fails. Locking and ending act on a
    // session object instead, so they look up its path first and make two calls on the same
    // connection.
    std::expected<void, PowerFailure> perform(PowerAction action) override {
        Bus bus(options_);
        switch (action) {
            case PowerAction::Suspend: return bus.call_void(kManagerPath, kManager, "Suspend", g_variant_new("(b)", FALSE));
            case PowerAction::Hibernate:
                return bus.call_void(kManagerPath, kManager, "Hibernate", g_variant_new("(b)", FALSE));
            case PowerAction::Reboot: return bus.call_void(kManagerPath, kManager, "Reboot", g_variant_new("(b)", FALSE));
            case PowerAction::PowerOff:
                return bus.call_void(kManagerPath, kManager, "PowerOff", g_variant_new("(b)", FALSE));
            case PowerAction::LockSession: return bus.call_void(bus.own_session().c_str(), kSession, "Lock", nullptr);
            case PowerAction::EndSession: return bus.call_void(bus.own_session().c_str(), kSession, "Terminate", nullptr);
        }
        // Reached when the value matches none of the enumerators, for example after a cast from a
        // number.
        return std::unexpected(PowerFailure{"", "Unknown power action"});
    }

    std::expected<std::uint32_t, std::string> brightness_percent() override {
        auto device = first_device();
        if (!device) return std::unexpected(device.error());
        auto level = read_number(options_.backlight_root / *device / "brightness");
        if (!level) return std::unexpected(level.error());
        auto max = max_of(*device);
        if (!max) return std::unexpected(max.error());
        // Rounds level * 100 / max to the nearest whole percent: doubling both sides lets half the
        // divisor be added without fractions. Level 3 of 7 gives (600 + 7) / 14 = 43. The cap
        // covers a device that reports a level above its maximum.
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(100, (*level * 200 + *max) / (*max * 2)));
    }

    std::expected<void, std::string> set_brightness_percent(std::uint32_t percent) override {
        auto device = first_device();
        if (!device) return std::unexpected(device.error());
        auto max = max_of(*device);
        if (!max) return std::unexpected(max.error());
        // Values above 100 are treated as 100 rather than refused.
        percent = std::min<std::uint32_t>(percent, 100);
        // The reverse of the conversion in brightness_percent, also rounded to the nearest level.
        // With 7 levels, 43 percent gives (602 + 100) / 200 = 3, the level it was read from, while
        // 5 percent gives 170 / 200 = 0. The upper cap is there because the argument is sent as a
        // 32-bit number.
        auto value = static_cast<guint32>(std::min<std::uint64_t>((*max * percent * 2 + 100) / 200, UINT32_MAX));
        Bus bus(options_);
        // The level goes through the session's SetBrightness because the device's file is normally
        // writable by root alone. "backlight" is the kernel subsystem the device name belongs to.
        auto done = bus.call_void(bus.own_session().c_str(), kSession, "SetBrightness",
                                  g_variant_new("(ssu)", "backlight", device->c_str(), value));
        if (!done) return std::unexpected(done.error().message);
        return {};
    }

private:
    // The first backlight by name, so the choice does not change between calls.
    std::expected<std::string, std::string> first_device() const {
        std::error_code ec;
        std::vector<std::string> names;
        // Errors are collected in ec instead of being thrown. A folder that does not exist gives
        // no names and so ends as "No backlight device"; an error midway stops the listing and
        // keeps the names found so far.
        for (std::filesystem::directory_iterator it(options_.backlight_root, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        if (names.empty()) return std::unexpected(std::string("No backlight device"));
        // Names compare character by character, so "amdgpu_bl10" comes before "amdgpu_bl9".
        return *std::min_element(names.begin(), names.end());
    }

    std::expected<std::uint64_t, std::string> max_of(const std::string& device) const {
        auto max = read_number(options_.backlight_root / device / "max_brightness");
        if (!max) return std::unexpected(max.error());
        // brightness_percent divides by this value, so a maximum of zero is turned into an error
        // here.
        if (*max == 0) return std::unexpected("The backlight " + device + " has no levels");
        return *max;
    }

    LogindOptions options_;
};

}  // namespace

// Opens no connection, so creation succeeds without a bus; the failure then shows up in the first
// request that needs logind.
std::unique_ptr<Power> create_logind_power(LogindOptions options) {
    return std::make_unique<LogindPower>(std::move(options));
}

}  // namespace velto::platform::linux
