/*
 * Tells whether the machine runs on mains power and how full its battery is, asking UPower over
 * D-Bus first and the kernel's power-supply folder second. Each status call builds a fresh
 * UPowerReading, which fetches properties one by one and is destroyed before the folder is tried.
 * Failing to connect or to read OnBattery moves on to the folder, while a missing charge from
 * UPower just leaves that field empty. When both sources fail, a default PowerSupplyStatus is
 * returned and the reason is logged once per battery object. Both sources pass their percentage
 * through the same rounding and clamping helper.
 */
#include "platform/linux/power_supply.hpp"
#include "platform/linux/system_bus.hpp"

#include <gio/gio.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "core/logging.hpp"

namespace velto::platform::linux {

namespace {

constexpr const char* kService = "org.freedesktop.UPower";
constexpr const char* kManagerPath = "/org/freedesktop/UPower";
constexpr const char* kManager = "org.freedesktop.UPower";
constexpr const char* kDisplayDevicePath = "/org/freedesktop/UPower/devices/DisplayDevice";
constexpr const char* kDevice = "org.freedesktop.UPower.Device";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr guint32 kDeviceKindBattery = 2;

// Halves round away from zero, so 49.5 gives 50 and 99.6 gives 100. The first test is written
// negated because a comparison with NaN is false, which keeps NaN away from lround.
std::uint8_t clamp_percent(double value) {
    if (!(value > 0)) return 0;  // NaN too
    if (value >= 100) return 100;
    return static_cast<std::uint8_t>(std::lround(value));
}

// Takes ownership of the error and frees it, so the caller must not use the pointer afterwards.
std::string take_message(GError* error) {
    if (error == nullptr) return {};
    std::string message = error->message;
    g_error_free(error);
    return message;
}

class UPowerReading {
public:
    UPowerReading(const PowerSupplyOptions& options)
        : timeout_(options.call_timeout_ms),
          bus_(options.bus_address, [this](GError* error) { failure_ = take_message(error); }),
          connection_(bus_.get()) {}

    // UPower's answer; the reason when it gave none (not on the bus, no such property).
    std::expected<PowerSupplyStatus, std::string> read() {
        // Without a connection, failure_ holds what the constructor's callback stored while the
        // bus was being opened.
        if (connection_ == nullptr) return std::unexpected(failure_);
        GVariant* on_battery = property(kManagerPath, kManager, "OnBattery", G_VARIANT_TYPE_BOOLEAN);
        if (on_battery == nullptr) return std::unexpected(failure_);
        PowerSupplyStatus status;
        status.on_mains = !g_variant_get_boolean(on_battery);
        g_variant_unref(on_battery);
        // A charge that cannot be read does not fail the reading: the mains state is already
        // known, and the message left in failure_ goes unreported.
        status.charge_percent = display_device_charge();
        return status;
    }

private:
    // The value of one property, of the expected type; null otherwise (the reason kept).
    GVariant* property(const char* path, const char* interface, const char* name, const GVariantType* type) {
        GError* error = nullptr;
        // Blocks for up to timeout_ milliseconds. GLib checks the reply against "(v)" itself, so a
        // reply of another shape arrives here as an error with a null reply.
        GVariant* reply = g_dbus_connection_call_sync(connection_, kService, path, kProperties, "Get",
                                                      g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"),
                                                      G_DBUS_CALL_FLAGS_NONE, timeout_, nullptr, &error);
        if (reply == nullptr) {
            failure_ = take_message(error);
            return nullptr;
        }
        GVariant* value = nullptr;
        // Unpacking "v" yields a new reference to the inner value, so the reply can be released at
        // once. From here the value must be unreferenced on a mismatch, or by the caller on
        // success.
        g_variant_get(reply, "(v)", &value);
        g_variant_unref(reply);
        if (!g_variant_is_of_type(value, type)) {
            failure_ = std::string("UPower's ") + name + " has an unexpected type";
            g_variant_unref(value);
            return nullptr;
        }
        return value;
    }

    // The composite device UPower makes of every battery that powers the machine; a
    // device of another kind (a UPS), or none present, is no battery charge.
    std::optional<std::uint8_t> display_device_charge() {
        // Each property is its own round trip with its own timeout, so a full reading makes up to
        // four calls counting OnBattery. The first one that fails ends the sequence.
        GVariant* present = property(kDisplayDevicePath, kDevice, "IsPresent", G_VARIANT_TYPE_BOOLEAN);
        if (present == nullptr) return std::nullopt;
        const bool is_present = g_variant_get_boolean(present);
        g_variant_unref(present);
        if (!is_present) return std::nullopt;
        GVariant* kind = property(kDisplayDevicePath, kDevice, "Type", G_VARIANT_TYPE_UINT32);
        if (kind == nullptr) return std::nullopt;
        const bool battery = g_variant_get_uint32(kind) == kDeviceKindBattery;
        g_variant_unref(kind);
        if (!battery) return std::nullopt;
        GVariant* percentage = property(kDisplayDevicePath, kDevice, "Percentage", G_VARIANT_TYPE_DOUBLE);
        if (percentage == nullptr) return std::nullopt;
        const double value = g_variant_get_double(percentage);
        g_variant_unref(percentage);
        return clamp_percent(value);
    }

    int timeout_;
    std::string failure_;  // before the bus: its opening may write it
    SystemBusConnection bus_;
    // Declared after bus_ because its initialiser calls bus_.get(), and members are built in
    // declaration order.
    GDBusConnection* connection_;
};

// The first line of a small attribute file, without its line break; none when unreadable.
std::optional<std::string> attribute(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    // An empty file makes getline fail and gives none, whereas a file holding just a line break
    // gives an empty string.
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return line;
}

std::optional<double> number_attribute(const std::filesystem::path& file) {
    auto text = attribute(file);
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    // The whole text must be a number: "87" is accepted, "87%" is not. strtod also parses "inf"
    // and "nan", which the finite check drops.
    if (end == text->c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

// What one battery holds and can hold, in whichever unit it reports.
std::optional<std::pair<double, double>> battery_fill(const std::filesystem::path& dir) {
    // Both numbers must come from the same pair, since the unit cancels only within it: 30000000
    // of 50000000 gives 60 percent. A pair with a missing value or a full value of zero or less is
    // passed over, which also avoids dividing by zero.
    for (const auto& [now, full] : {std::pair{"energy_now", "energy_full"}, std::pair{"charge_now", "charge_full"}}) {
        auto n = number_attribute(dir / now);
        auto f = number_attribute(dir / full);
        if (n && f && *f > 0) return std::pair{*n / *f * 100.0, 100.0};
    }
    if (auto capacity = number_attribute(dir / "capacity")) return std::pair{*capacity, 100.0};
    return std::nullopt;
}

class PowerSupplyBattery final : public Battery {
public:
    explicit PowerSupplyBattery(PowerSupplyOptions options) : options_(std::move(options)) {}

    std::expected<PowerSupplyStatus, std::string> status() override {
        std::string upower_failure;
        {
            // The inner scope destroys the reading, its bus connection object included, before the
            // folder is read; just the failure text is carried out of it.
            UPowerReading upower(options_);
            auto read = upower.read();
            if (read) return *read;
            upower_failure = read.error();
        }
        if (auto folder = read_power_supply_folder(options_.sysfs_root)) return *folder;
        // Neither source: the state is unknown, which is an answer and not a failure.
        if (!told_unknown_.exchange(true))
            core::Logger::log(core::LogCategory::System, "The power supply cannot be read (UPower: " + upower_failure +
                                                             "; " + options_.sysfs_root.string() +
                                                             " cannot be listed): its state counts as unknown");
        return PowerSupplyStatus{};
    }

private:
    PowerSupplyOptions options_;
    // Set with exchange, which returns the previous value, so even concurrent callers produce a
    // single log line. It is not reset when a later reading succeeds.
    std::atomic<bool> told_unknown_{false};
};

}  // namespace

std::optional<PowerSupplyStatus> read_power_supply_folder(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(root, ec);
    if (ec) return std::nullopt;
    bool external = false, external_online = false, discharging = false;
    int batteries = 0;
    double fill_sum = 0, fill_count = 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return std::nullopt;
        const fs::path dir = it->path();
        const std::string type = attribute(dir / "type").value_or("");
        if (type == "Mains" || type == "USB" || type == "Wireless") {
            external = true;
            // An attribute that cannot be read compares unequal to the text, so a supply without a
            // readable "online" does not count as online. One online supply among several is
            // enough.
            if (attribute(dir / "online") == "1") external_online = true;
        } else if (type == "Battery") {
            // A mouse's or a headset's battery does not power the machine.
            if (attribute(dir / "scope") == "Device") continue;
            // A missing "present" or "scope" file keeps the battery in the count; an explicit "0"
            // or "Device" is needed to leave it out.
            if (attribute(dir / "present") == "0") continue;
            ++batteries;
            if (attribute(dir / "status") == "Discharging") discharging = true;
            if (auto fill = battery_fill(dir)) {
                fill_sum += fill->first;
                fill_count += 1;
            }
        }
    }
    PowerSupplyStatus status;
    // A listed external supply decides alone, even if a battery says "Discharging". Battery status
    // matters when there is none: then "Full" or an unreadable status counts as mains.
    if (external) status.on_mains = external_online;
    else if (batteries > 0) status.on_mains = !discharging;
    else status.on_mains = true;  // nothing but the mains can be running it
    // A plain mean, not weighted by battery size: 80 and 40 percent give 60. Batteries without a
    // readable fill are left out of the divisor.
    if (fill_count > 0) status.charge_percent = clamp_percent(fill_sum / fill_count);
    return status;
}

std::unique_ptr<Battery> create_power_supply_battery(PowerSupplyOptions options) {
    return std::make_unique<PowerSupplyBattery>(std::move(options));
}

}  // namespace velto::platform::linux
