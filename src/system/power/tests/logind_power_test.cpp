// The power actions against python-dbusmock's logind on a private bus the test starts:
// every method and its arguments are read back from the mock's call log. Nothing here
// reaches the machine's own login manager.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/linux/logind_power.hpp"
#include "private_bus.hpp"
#include "system/power/power.hpp"
#include "system/settings/settings.hpp"
#include "temp_dir.hpp"

namespace velto::system::power {
namespace {

using Strings = std::vector<std::string>;
// The interface through which dbusmock itself is steered: AddSession, AddMethod, GetCalls and
// ClearCalls are called on it, at the same bus name and object paths as the methods it imitates.
constexpr const char* kMock = "org.freedesktop.DBus.Mock";
constexpr const char* kManagerPath = "/org/freedesktop/login1";

// A bus of the test's own with the logind template of dbusmock on it.
class LogindMock {
public:
    // The bus member is constructed before this body runs, so a bus is already there when the mock
    // is started on it.
    LogindMock() { bus_.start_mock({"--system", "--template", "logind"}, "org.freedesktop.login1", "logind mock"); }
    LogindMock(const LogindMock&) = delete;
    LogindMock& operator=(const LogindMock&) = delete;

    const std::string& address() const { return bus_.address(); }

    // A call on the mock; the reply's rendering.
    std::string call(const char* path, const char* interface, const char* method, GVariant* args) {
        // GLib fills this in exactly when the call returns no reply, which is why the branch below
        // may read it without a check of its own.
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(bus_.connection(), "org.freedesktop.login1", path, interface, method,
                                                      args, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
        // The message is copied out before the error is freed. A failed call marks the test as
        // failed but does not stop it; the caller goes on with an empty string.
        if (reply == nullptr) {
            std::string message = error->message;
            g_error_free(error);
            ADD_FAILURE() << method << ": " << message;
            return {};
        }
        gchar* text = g_variant_print(reply, FALSE);
        std::string out = text;
        g_free(text);
        g_variant_unref(reply);
        return out;
    }

    // The session belongs to the uid the test runs under. The tests then find it at
    // /org/freedesktop/login1/session/ followed by the id.
    void add_session(const char* id) {
        call(kManagerPath, kMock, "AddSession",
             g_variant_new("(ssusb)", id, "seat0", static_cast<guint32>(::getuid()), "tester", TRUE));
    }
    // Teaches the mock a method: `in` and `out` are D-Bus signatures, and `code` is Python that
    // the mock runs on each call, answering with what it assigns to `ret`. A method the template
    // already has can be given another behaviour this way, as the refusal test does with Reboot.
    void add_method(const char* path, const char* interface, const char* name, const char* in, const char* out,
                    const char* code) {
        call(path, kMock, "AddMethod", g_variant_new("(sssss)", interface, name, in, out, code));
    }

    // The methods called on the object since the last look, each as "Name [args]".
    Strings calls(const char* path) {
        // Reads the object's whole log and then empties it, so two looks in a row never report the
        // same call twice. If the read fails, the log is left as it was and the list is empty.
        Strings out;
        GError* error = nullptr;
        GVariant* reply =
            g_dbus_connection_call_sync(bus_.connection(), "org.freedesktop.login1", path, kMock, "GetCalls", nullptr,
                                        G_VARIANT_TYPE("(a(tsav))"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
        if (reply == nullptr) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return out;
        }
        GVariantIter* iter = nullptr;
        g_variant_get(reply, "(a(tsav))", &iter);
        guint64 stamp = 0;
        const gchar* name = nullptr;
        GVariant* args = nullptr;
        // The loop form releases the previous turn's `args` by itself, so the body must not unref
        // it, and leaving the loop early would leak it. The name is only borrowed from the reply
        // and therefore has to be copied into the string before the reply is released.
        while (g_variant_iter_loop(iter, "(t&s@av)", &stamp, &name, &args)) {
            // The arguments are an array of variants, and GLib writes the type of a variant's
            // content even without annotations asked for. That is why an unsigned argument reads
            // "[<uint32 48>]" while a boolean is just "[<false>]".
            gchar* text = g_variant_print(args, FALSE);
            out.push_back(std::string(name) + " " + text);
            g_free(text);
        }
        g_variant_iter_free(iter);
        g_variant_unref(reply);
        // Emptied only after the read. A call logged between the two would be lost, so look only
        // once the program's own calls have returned.
        call(path, kMock, "ClearCalls", nullptr);
        return out;
    }

    // Only the calls of the program under test, not the test's own look-ups.
    Strings program_calls(const char* path) {
        // Entries are matched by their beginning because the arguments follow the name in the same
        // string. The entries left out here are gone as well, since reading has already cleared
        // the log.
        Strings out;
        for (auto& c : calls(path))
            if (!c.starts_with("GetCalls") && !c.starts_with("ClearCalls") && !c.starts_with("AddSession") &&
                !c.starts_with("AddMethod"))
                out.push_back(c);
        return out;
    }

private:
    // The program under test and the mock both take this as their system bus.
    test::PrivateBus bus_{{"DBUS_SYSTEM_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"}};
};

// Each test gets a fresh bus, mock and backlight directory. The members depend on each other in
// the order they are declared: `power` needs the mock's address and the directory's path, and
// `hands` keeps a plain pointer to `power`. Destruction runs the other way round, so `power` is
// gone before the bus it talks to.
class LogindPowerTest : public ::testing::Test {
protected:
    LogindMock mock;
    // Stands in for the directory of backlight devices; it stays empty until a test calls
    // backlight().
    test::TempDir sysfs;
    std::unique_ptr<platform::Power> power = platform::linux::create_logind_power({mock.address(), sysfs.path(), 5000});
    // The pause between repetitions does nothing here, so a repeated command runs through without
    // waiting.
    PowerHands hands{power.get(), [](std::uint32_t) {}};

    // Makes `id` the session that the manager reports for a process. The added method ignores the
    // pid it is given and answers every look-up with the same object path: for "c7" the mock runs
    // ret = '/org/freedesktop/login1/session/c7'.
    void own_session_is(const char* id) {
        mock.add_session(id);
        std::string path = std::string("/org/freedesktop/login1/session/") + id;
        mock.add_method(kManagerPath, "org.freedesktop.login1.Manager", "GetSessionByPID", "u", "o",
                        ("ret = '" + path + "'").c_str());
    }

    // Lays out one device as the kernel does: a directory with the level and the maximum as text,
    // each ending in a newline. Level 30 with maximum 120 is read back as 25 percent.
    void backlight(const std::string& device, int level, int max) {
        std::filesystem::create_directories(sysfs.path() / device);
        std::ofstream(sysfs.path() / device / "brightness") << level << "\n";
        std::ofstream(sysfs.path() / device / "max_brightness") << max << "\n";
    }
};

// The single argument of these four methods says whether logind may ask the user to authenticate.
// It must be false: a prompt would hold the command up, and without one a missing permission comes
// back as an error.
TEST_F(LogindPowerTest, TheMachinesActionsCallTheManagerWithoutAPrompt) {
    struct Case {
        const char* category;
        std::string call;
    };
    const std::vector<Case> cases = {
        {"hibernate", "Hibernate [<false>]"},
        {"sleepAction", "Suspend [<false>]"},
        {"restart", "Reboot [<false>]"},
        {"shutdown", "PowerOff [<false>]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        auto r = execute_system_command({c.category, 1}, hands);
        ASSERT_TRUE(r) << r.error().to_string();
        EXPECT_EQ(r->message, std::string("System command '") + c.category + "' executed successfully on Linux");
        // Reading clears the log, so each turn sees just its own call, and an extra or repeated
        // call would make the lists differ.
        EXPECT_EQ(mock.program_calls(kManagerPath), Strings{c.call});
    }
}

TEST_F(LogindPowerTest, LockAndLogOutActOnTheSessionOfOurProcess) {
    own_session_is("c7");
    // Empties the manager's log, so that the comparison at the end covers only what the commands
    // below cause.
    mock.program_calls(kManagerPath);
    const char* session = "/org/freedesktop/login1/session/c7";
    ASSERT_TRUE(execute_system_command({"lock", 2}, hands));
    ASSERT_TRUE(execute_system_command({"logout", 1}, hands));
    // The repeat count reaches the bus as separate calls: "lock" with 2 gives two Lock calls, and
    // "logout" ends the session through Terminate.
    EXPECT_EQ(mock.program_calls(session), (Strings{"Lock []", "Lock []", "Terminate []"}));
    const std::string lookup = "GetSessionByPID [<uint32 " + std::to_string(::getpid()) + ">]";
    // Two locks and one logout make three look-ups. The session is asked for again before each
    // action and not remembered between them.
    EXPECT_EQ(mock.program_calls(kManagerPath), (Strings{lookup, lookup, lookup}));
}

TEST_F(LogindPowerTest, WithoutAListedSessionTheCallersOwnAliasIsUsed) {
    // The template does not know GetSessionByPID: the look-up fails.
    mock.add_session("auto");
    // A failed look-up must not fail the command. The action goes to the path ending in "auto",
    // which logind itself resolves to the caller's session; here it is an ordinary mock session
    // with that id.
    ASSERT_TRUE(execute_system_command({"lock", 1}, hands));
    EXPECT_EQ(mock.program_calls("/org/freedesktop/login1/session/auto"), Strings{"Lock []"});
}

TEST_F(LogindPowerTest, ARefusalCarriesTheBussError) {
    // Replaces the template's Reboot by one that raises a D-Bus error with a chosen name, as
    // logind answers when it would have to ask for a password.
    mock.add_method(kManagerPath, "org.freedesktop.login1.Manager", "Reboot", "b", "",
                    "raise dbus.exceptions.DBusException('Interactive authentication required.', "
                    "name='org.freedesktop.DBus.Error.InteractiveAuthorizationRequired')");
    auto r = execute_system_command({"restart", 1}, hands);
    ASSERT_FALSE(r);
    // Name and message must arrive separately. GLib puts "GDBus.Error:" and the name in front of a
    // remote error's message, and none of that may be left in the message part.
    EXPECT_EQ(r.error().to_string(),
              "System Error: Failed to execute system command 'restart': Failed to execute restart: Error { name: "
              "\"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired\", message: \"Interactive authentication "
              "required.\" }");
}

TEST_F(LogindPowerTest, BrightnessIsSetOnTheFirstBacklightThroughTheSession) {
    own_session_is("c1");
    const char* session = "/org/freedesktop/login1/session/c1";
    // With empty code the method accepts the call and does nothing. The brightness file therefore
    // keeps its 30, which the adjustment below depends on.
    mock.add_method(session, "org.freedesktop.login1.Session", "SetBrightness", "ssu", "", "");
    // Created first, yet not the one used: "a_first" comes before it by name. Had this device been
    // chosen, the reading would be 5 of 10, or 50 percent.
    backlight("b_second", 5, 10);
    backlight("a_first", 30, 120);
    ASSERT_EQ(power->brightness_percent(), 25u);

    settings::SettingsHands settings_hands{nullptr, power.get(), nullptr, [](std::uint32_t) {}};
    // 40 percent of the maximum 120 is 48, the first value in the log.
    auto set = settings::execute_system_setting({"brightness", "set", {}, 40}, settings_hands);
    ASSERT_TRUE(set) << set.error().to_string();
    // The mock has not changed the file, so the current level is still 30 of 120, or 25 percent.
    // Adding 10 gives 35 percent, and 35 percent of 120 is 42, not a value based on the 40 percent
    // set before.
    auto adjusted = settings::execute_system_setting({"brightness", "adjust", 10, {}}, settings_hands);
    ASSERT_TRUE(adjusted) << adjusted.error().to_string();
    EXPECT_EQ(adjusted->message, "Brightness adjusted by 10%, new brightness: 35%");
    EXPECT_EQ(mock.program_calls(session), (Strings{"SetBrightness [<'backlight'>, <'a_first'>, <uint32 48>]",
                                                    "SetBrightness [<'backlight'>, <'a_first'>, <uint32 42>]"}));
}

TEST_F(LogindPowerTest, WithoutABacklightTheBrightnessCannotBeRead) {
    auto level = power->brightness_percent();
    ASSERT_FALSE(level);
    EXPECT_EQ(level.error(), "No backlight device");
    // A device whose maximum is 0 has no meaningful percentage, so both reading and setting must
    // fail although the device exists.
    backlight("dark", 0, 0);
    EXPECT_FALSE(power->brightness_percent());
    EXPECT_FALSE(power->set_brightness_percent(50));
}

TEST(NoLogindTest, ABusThatIsNotThereFailsTheAction) {
    test::TempDir dir;
    // The address names a socket in an empty temporary directory, so no connection can come about.
    auto power = platform::linux::create_logind_power({"unix:path=" + (dir.path() / "none").string(), dir.path(), 1000});
    auto r = execute_system_command({"lock", 1}, {power.get(), [](std::uint32_t) {}});
    ASSERT_FALSE(r);
    // Only the beginning is compared, up to where the description of the failure itself starts.
    EXPECT_TRUE(r.error().to_string().starts_with(
        "System Error: Failed to execute system command 'lock': Failed to lock workstation: "))
        << r.error().to_string();
}

}  // namespace
}  // namespace velto::system::power
