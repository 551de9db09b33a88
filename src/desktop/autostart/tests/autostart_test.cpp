/*
 * Checks the autostart setting at three levels: the path and parsing functions on plain values,
 * entries written to and read from a temporary folder, and the two commands called through their
 * registry. The file tests share a fixture that only names the entry's path, so the first enabling
 * write has to create the folders above it. Written entries are also read back as an argument
 * list, which shows what a launch would receive.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "command_context.hpp"
#include "desktop/autostart/autostart.hpp"
#include "desktop/autostart/commands.hpp"
#include "desktop/launchers/tests/entry_check.hpp"
#include "temp_dir.hpp"

namespace velto::desktop::autostart {
namespace {

namespace fs = std::filesystem;
using test::entries::slurp;

// Replaces process_environment, so these cases do not depend on the machine's own variables; the
// lambda owns the map, and a name not in it reads as unset.
EnvLookup env_of(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

TEST(AutostartTest, TheEntryLivesInTheConfigurationFolder) {
    EXPECT_EQ(autostart_file(env_of({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}})).value(), "/c/autostart/velto.desktop");
    EXPECT_EQ(autostart_file(env_of({{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}})).value(),
              "/h/.config/autostart/velto.desktop");
    EXPECT_EQ(autostart_file(env_of({{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/h"}})).value(),
              "/h/.config/autostart/velto.desktop");
    EXPECT_FALSE(autostart_file(env_of({})));
}

TEST(AutostartTest, StoredEntriesAreReadAsTheSessionWouldStartThem) {
    const fs::path exe = "/opt/Velto/velto";
    // extra lands after Exec in the same group, so it has to be whole "key=value" lines.
    auto entry = [](const std::string& exec, const std::string& extra = "") {
        return "[Desktop Entry]\nType=Application\nName=Velto\nExec=" + exec + "\n" + extra;
    };
    struct Case {
        std::string text;
        StartupSettings expected;
    };
    // The two flags are judged apart. Two spaces before --minimized make no empty word,
    // --Minimized fails the exact comparison, and the unclosed quote makes the command unparsable,
    // which leaves enabled false.
    const Case cases[] = {
        {entry("\"/opt/Velto/velto\""), {true, false}},
        {entry("\"/opt/Velto/velto\" --minimized"), {true, true}},
        {entry("/opt/Velto/velto --verbose  --minimized"), {true, true}},
        {entry("\"/opt/Velto/velto\" --Minimized"), {true, false}},
        // Moved program: not ours any more, though the flag still reads.
        {entry("\"/old/velto\" --minimized"), {false, true}},
        // Paths are case-sensitive here.
        {entry("\"/opt/velto/velto\""), {false, false}},
        {entry("\"/opt/Velto/velto\" --minimized", "Hidden=true\n"), {false, true}},
        {entry("\"/opt/Velto/velto\"", "X-GNOME-Autostart-enabled=false\n"), {false, false}},
        {entry("\"/opt/Velto/velto\"", "X-GNOME-Autostart-enabled=true\n"), {true, false}},
        {entry("\"/opt/Velto/velto"), {false, false}},
        {"[Desktop Entry]\nType=Application\n", {false, false}},
        {"not a key file\x01", {false, false}},
        {"", {false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_startup_entry(c.text, exe), c.expected) << c.text;
}

class AutostartFileTest : public ::testing::Test {
protected:
    test::TempDir tmp_;
    fs::path file_ = tmp_ / "config" / "autostart" / "velto.desktop";
};

TEST_F(AutostartFileTest, WrittenEntriesReadBackAndStartThisProgram) {
    // The folder name holds a space, a dollar sign, backquotes, both kinds of quotes and a
    // backslash, so quoting and escaping both have to work for the path to come back unchanged.
    const fs::path exe = tmp_ / "bin $x `y` \"q\" 'a' \\z" / "velto";
    test::entries::write_recording_program(exe, tmp_ / "args");
    // Each round writes the same file: a flag left over from the first would show in the second,
    // and the third adds it again.
    for (bool minimized : {true, false, true}) {
        SCOPED_TRACE(minimized);
        ASSERT_TRUE(write_startup(file_, true, minimized, exe));
        EXPECT_EQ(read_startup(file_, exe).value(), (StartupSettings{true, minimized}));
        auto back = test::entries::read_back_exec(file_);
        ASSERT_TRUE(back.argv) << back.error;
        std::vector<std::string> expected{exe.string()};
        if (minimized) expected.emplace_back("--minimized");
        EXPECT_EQ(*back.argv, expected);
        if (auto verdict = test::entries::validate(file_)) {
            EXPECT_TRUE(verdict->ok) << verdict->output << slurp(file_);
        }
    }
}

TEST_F(AutostartFileTest, DisablingRemovesTheEntryAndMayBeRepeated) {
    // Neither the file nor its folder exists yet, which reads as off rather than as an error.
    EXPECT_EQ(read_startup(file_, fs::path("/x/velto")).value(), (StartupSettings{false, false}));
    ASSERT_TRUE(write_startup(file_, true, true, fs::path("/x/velto")));
    ASSERT_TRUE(write_startup(file_, false, true, fs::path("/x/velto")));
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_TRUE(write_startup(file_, false, false, fs::path("/x/velto")));
    EXPECT_EQ(read_startup(file_, fs::path("/x/velto")).value(), (StartupSettings{false, false}));
}

TEST_F(AutostartFileTest, FailuresAreTheSystemsReasons) {
    const std::expected<fs::path, std::string> no_exe = std::unexpected(std::string("No such file or directory"));
    EXPECT_EQ(read_startup(file_, no_exe).error(), "No such file or directory");
    EXPECT_EQ(write_startup(file_, true, false, no_exe).error(), "No such file or directory");
    // write_startup rejects the missing path before it touches the disk.
    EXPECT_FALSE(fs::exists(file_));

    // A file where the autostart folder belongs.
    fs::create_directories(tmp_ / "config");
    // create_directories fails on a regular file in that place, and the error text begins with its
    // path, which the last check looks for.
    std::ofstream(tmp_ / "config" / "autostart") << "x";
    auto written = write_startup(file_, true, false, fs::path("/x/velto"));
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find((tmp_ / "config" / "autostart").string()), std::string::npos) << written.error();
}

TEST_F(AutostartFileTest, TheCommandsGoThroughTheSessionsFolder) {
    // The commands read the real process environment, so it has to point into the temporary folder
    // before the first call; the resulting path equals file_.
    setenv("XDG_CONFIG_HOME", (tmp_ / "config").c_str(), 1);
    dispatch::CommandSet commands;
    register_autostart_commands(commands);
    test::TestContext ctx;
    const dispatch::Entry* get = commands.find("get_launch_at_startup");
    const dispatch::Entry* set = commands.find("set_launch_at_startup");

    EXPECT_EQ(get->call(nlohmann::json::object(), ctx.context)->dump(), R"({"enabled":false,"minimized":false})");
    ASSERT_TRUE(set->call({{"enabled", true}, {"minimized", true}}, ctx.context));
    EXPECT_EQ(get->call(nlohmann::json::object(), ctx.context)->dump(), R"({"enabled":true,"minimized":true})");
    auto back = test::entries::read_back_exec(file_);
    ASSERT_TRUE(back.argv) << back.error;
    // The running program is the test binary itself, so that is the path the command must have
    // written.
    EXPECT_EQ(back.argv->at(0), fs::read_symlink("/proc/self/exe").string());
    ASSERT_TRUE(set->call({{"enabled", true}, {"minimized", false}}, ctx.context));
    EXPECT_EQ(get->call(nlohmann::json::object(), ctx.context)->dump(), R"({"enabled":true,"minimized":false})");
    // minimized is lost here: disabling removes the file, the one place where it is stored.
    ASSERT_TRUE(set->call({{"enabled", false}, {"minimized", true}}, ctx.context));
    EXPECT_EQ(get->call(nlohmann::json::object(), ctx.context)->dump(), R"({"enabled":false,"minimized":false})");

    // The entry was removed just above, so a file found afterwards could only come from this
    // rejected call.
    auto bad = set->call({{"enabled", "yes"}, {"minimized", true}}, ctx.context);
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().is_string());
    EXPECT_FALSE(fs::exists(file_));
}

}  // namespace
}  // namespace velto::desktop::autostart
