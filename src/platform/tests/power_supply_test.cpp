// The power supply read from a power-supply folder the test lays out, and from
// python-dbusmock's UPower on a private bus the test starts. Nothing here reads the
// machine's own supplies or reaches its system bus.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/linux/power_supply.hpp"
#include "private_bus.hpp"
#include "temp_dir.hpp"

namespace velto::platform {
namespace {

namespace fs = std::filesystem;
using Attributes = std::map<std::string, std::string>;

// Lays out one folder per supply and one file per attribute, each value ending in a newline. The
// stream is a temporary, so every file is closed and complete before the reader looks at it.
void supply(const fs::path& root, const std::string& name, const Attributes& attributes) {
    fs::create_directories(root / name);
    for (const auto& [file, value] : attributes) std::ofstream(root / name / file) << value << "\n";
}

const Attributes kAcOnline = {{"type", "Mains"}, {"online", "1"}};
const Attributes kAcOffline = {{"type", "Mains"}, {"online", "0"}};

Attributes battery(const std::string& status, const std::string& capacity) {
    return {{"type", "Battery"}, {"present", "1"}, {"status", status}, {"capacity", capacity}};
}

TEST(PowerSupplyFolderTest, TheSuppliesTellTheSourceAndTheCharge) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Attributes>> supplies;
        PowerSupplyStatus expected;
    };
    // The capacity of 99 disagrees with the counters on purpose: 30000000 of 60000000 is 50
    // percent, and the expected 50 shows that the energy counters win over the capacity file.
    Attributes by_energy = {{"type", "Battery"},
                            {"status", "Discharging"},
                            {"energy_now", "30000000"},
                            {"energy_full", "60000000"},
                            {"capacity", "99"}};
    // There is no capacity file here, so the charge must come from the counters: 1000 of 4000 is
    // 25 percent.
    Attributes by_charge = {{"type", "Battery"}, {"status", "Charging"}, {"charge_now", "1000"}, {"charge_full", "4000"}};
    // Apart from its scope this is an ordinary discharging battery, so the scope alone must keep
    // its 10 percent out of the result.
    Attributes mouse = battery("Discharging", "10");
    mouse["scope"] = "Device";
    Attributes absent = battery("Discharging", "10");
    absent["present"] = "0";
    // The expected pair is whether the machine runs on outside power, then the charge in percent,
    // if one is known. Two batteries give their rounded mean: 20 and 61 make 40.5, reported as 41.
    // With no charger listed, the battery's status decides the source, so "Discharging" means
    // battery power and "Full" means outside power.
    const Case cases[] = {
        {"a desktop lists nothing", {}, {true, std::nullopt}},
        {"mains online", {{"AC", kAcOnline}, {"BAT0", battery("Charging", "80")}}, {true, 80}},
        {"mains offline", {{"AC", kAcOffline}, {"BAT0", by_energy}}, {false, 50}},
        {"charge counters", {{"AC", kAcOnline}, {"BAT1", by_charge}}, {true, 25}},
        {"a USB-C charger online beside offline mains",
         {{"AC", kAcOffline}, {"ucsi", {{"type", "USB"}, {"online", "1"}}}},
         {true, std::nullopt}},
        {"no charger listed, discharging", {{"BAT0", battery("Discharging", "33")}}, {false, 33}},
        {"no charger listed, full", {{"BAT0", battery("Full", "100")}}, {true, 100}},
        {"two batteries", {{"BAT0", battery("Discharging", "20")}, {"BAT1", battery("Discharging", "61")}}, {false, 41}},
        {"a mouse's battery does not count", {{"AC", kAcOnline}, {"hidpp", mouse}}, {true, std::nullopt}},
        {"an empty bay does not count", {{"BAT0", absent}}, {true, std::nullopt}},
        {"unreadable numbers give no charge",
         {{"AC", kAcOffline}, {"BAT0", battery("Discharging", "lots")}},
         {false, std::nullopt}},
        {"a charge above full is full", {{"BAT0", battery("Full", "104")}}, {true, 100}},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case keeps the supplies of one row out of the next.
        test::TempDir dir;
        for (const auto& [name, attributes] : c.supplies) supply(dir.path(), name, attributes);
        EXPECT_EQ(linux::read_power_supply_folder(dir.path()), std::optional<PowerSupplyStatus>(c.expected)) << c.name;
    }
    test::TempDir dir;
    // A folder that does not exist gives no status at all, whereas an existing empty one means
    // outside power with no charge. The caller needs the difference to tell an unknown state from
    // a desktop.
    EXPECT_EQ(linux::read_power_supply_folder(dir / "missing"), std::nullopt);
}

TEST(PowerSupplyFolderTest, WithoutUPowerTheFolderAnswersElseTheStateIsUnknown) {
    test::TempDir dir;
    supply(dir / "ps", "AC", kAcOffline);
    supply(dir / "ps", "BAT0", battery("Discharging", "12"));
    // No socket exists at this path, so connecting to the bus fails and the folder has to answer.
    const std::string nowhere = "unix:path=" + (dir / "no-bus").string();
    auto from_folder = linux::create_power_supply_battery({nowhere, dir / "ps", 1000});
    EXPECT_EQ(from_folder->status(), (PowerSupplyStatus{false, 12}));
    // Neither source is an answer too: nothing can be told, and nothing fails.
    auto neither = linux::create_power_supply_battery({nowhere, dir / "missing", 1000});
    EXPECT_EQ(neither->status(), PowerSupplyStatus{});
}

constexpr const char* kUPower = "org.freedesktop.UPower";
constexpr const char* kManagerPath = "/org/freedesktop/UPower";
constexpr const char* kDisplayDevice = "/org/freedesktop/UPower/devices/DisplayDevice";

class UPowerTest : public ::testing::Test {
protected:
    UPowerTest() {
        bus_.start_mock({"--system", "--template", "upower"}, kUPower, "UPower mock");
        // The folder says otherwise, so a reading that came from it would show.
        supply(dir_ / "ps", "AC", kAcOffline);
        supply(dir_ / "ps", "BAT0", battery("Discharging", "7"));
        battery_ = linux::create_power_supply_battery({bus_.address(), dir_ / "ps", 5000});
    }

    // Waits for the mock's reply, so a change is in place before the test next asks for the
    // status. A failed call is recorded without ending the test. The floating args are taken over
    // by the GLib call and need no release here, but the reply belongs to this method and must be
    // released.
    void call(const char* path, const char* interface, const char* method, GVariant* args) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(bus_.connection(), kUPower, path, interface, method, args, nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
        // GLib sets the error only when there is no reply, so it may be read and freed only in
        // this branch.
        if (reply == nullptr) {
            ADD_FAILURE() << method << ": " << error->message;
            g_error_free(error);
            return;
        }
        g_variant_unref(reply);
    }
    void set_on_battery(bool on_battery) {
        call(kManagerPath, "org.freedesktop.DBus.Properties", "Set",
             g_variant_new("(ssv)", kUPower, "OnBattery", g_variant_new_boolean(on_battery)));
    }
    // UPower's composite battery: its kind (2 a battery, 3 a UPS), charge and presence.
    void display_device(guint32 kind, double percentage, bool present) {
        // These are variadic arguments, so each must have exactly the width its format letter asks
        // for: u takes 32 bits and x takes 64. A plain 0 in place of gint64{0} would make GLib
        // read the wrong bytes.
        call(kManagerPath, "org.freedesktop.DBus.Mock", "SetupDisplayDevice",
             g_variant_new("(uuddddxxbsu)", kind, 2u, percentage, percentage, 100.0, 0.0, gint64{0}, gint64{0}, present, "",
                           1u));
    }

    // Members are destroyed in reverse order, so the battery goes before the bus it was given and
    // the folder goes last. Keep this order when adding members.
    test::TempDir dir_;
    test::PrivateBus bus_{{"DBUS_SYSTEM_BUS_ADDRESS"}};
    std::unique_ptr<Battery> battery_;
};

TEST_F(UPowerTest, UPowerIsAskedBeforeTheFolder) {
    // The template's machine: on mains, no battery present.
    EXPECT_EQ(battery_->status(), (PowerSupplyStatus{true, std::nullopt}));

    set_on_battery(true);
    display_device(2, 42.6, true);
    // 42.6 is rounded to the nearest whole percent, 43. The battery object dates from before the
    // change, so an answer kept from the first reading would fail here.
    EXPECT_EQ(battery_->status(), (PowerSupplyStatus{false, 43}));

    set_on_battery(false);
    display_device(2, 100.0, true);
    EXPECT_EQ(battery_->status(), (PowerSupplyStatus{true, 100}));

    // A UPS, or a battery that is not there, is no charge of the machine's.
    display_device(3, 80.0, true);
    // The device reports 80 percent, yet no charge is expected: its kind rules it out here, and
    // its missing presence does so in the next check.
    EXPECT_EQ(battery_->status(), (PowerSupplyStatus{true, std::nullopt}));
    display_device(2, 80.0, false);
    EXPECT_EQ(battery_->status(), (PowerSupplyStatus{true, std::nullopt}));
}

}  // namespace
}  // namespace velto::platform
