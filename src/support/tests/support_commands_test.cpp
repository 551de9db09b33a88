/*
 * Calls the logs-folder and diagnostic-report commands directly on a test context, without a
 * dispatcher. A process-wide Session first points the desktop's lookup folders at a private set,
 * in which the only handler for folders is a program that records its arguments. SetUp removes
 * that record before each test, so a record found afterwards comes from the test itself. Each test
 * registers the commands on its own, since the shell facts differ, and picks a context with or
 * without a data folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "command_context.hpp"
#include "core/version.hpp"
#include "desktop/launchers/tests/entry_check.hpp"
#include "support/support.hpp"
#include "support/support_commands.hpp"
#include "temp_dir.hpp"

namespace velto::support {
namespace {

namespace fs = std::filesystem;

// GIO reads the folders of applications and their associations once per process, so every
// test here shares one private set: a stand-in file manager, the only handler of folders.
struct Session {
    test::TempDir root;
    // Initialised from root, so root has to stay declared above it.
    fs::path record = root / "opened";
    Session() {
        const fs::path apps = root / "share" / "applications";
        fs::create_directories(apps);
        fs::create_directories(root / "config");
        fs::create_directories(root / "system-share");
        test::entries::write_recording_program(root / "bin" / "files", record);
        // The %f in Exec is replaced by one file path, which is why the recorded arguments are
        // expected to hold just the folder.
        std::ofstream(apps / "velto-test-files.desktop")
            << "[Desktop Entry]\nType=Application\nName=Files\nMimeType=inode/directory;\nExec="
            << (root / "bin" / "files").string() << " %f\n";
        std::ofstream(root / "config" / "mimeapps.list")
            << "[Default Applications]\ninode/directory=velto-test-files.desktop\n";
        // The user and the system folders are both redirected; leaving one out would let the
        // applications installed on the machine take part in the choice.
        setenv("XDG_DATA_HOME", (root / "share").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root / "system-share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root / "config").c_str(), 1);
        // Names a socket that does not exist, so no file manager can be reached over the session
        // bus in place of the recording program.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "no-bus").string()).c_str(), 1);
        // With a current desktop set, association lists specific to that desktop would be
        // consulted before mimeapps.list.
        unsetenv("XDG_CURRENT_DESKTOP");
    }
};
// Built on first use and never deleted, so the folders that the environment variables name stay in
// place until the process ends.
Session& session() {
    static Session* s = new Session();
    return *s;
}

class SupportCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the first opening in the process, because the folders are read only
        // once. Removing a record that does not exist is not an error.
        session();
        fs::remove(session().record);
    }
    // The command must already be registered by the test, as the result of find is used without a
    // check.
    dispatch::Reply call(const char* name, test::TestContext& ctx) {
        return commands_.find(name)->call(nlohmann::json::object(), ctx.context);
    }
    test::TempDir tmp_;
    dispatch::CommandSet commands_;
};

// This test program never starts the log file, so the logs folder is the data folder's.
TEST_F(SupportCommandsTest, TheLogsFolderIsMadeAndHandedToTheFileManager) {
    register_support_commands(commands_);
    // The data folder does not exist yet, so the command has to create it together with logs
    // inside it.
    test::TestContext ctx(tmp_ / "data");
    auto opened = call("open_logs_folder", ctx);
    ASSERT_TRUE(opened) << opened.error().dump();
    EXPECT_TRUE(opened->is_null());
    EXPECT_TRUE(fs::is_directory(tmp_ / "data" / "logs"));
    auto args = test::entries::recorded_arguments(session().record);
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, std::vector<std::string>{(tmp_ / "data" / "logs").string()});
}

TEST_F(SupportCommandsTest, OpeningTheLogsFolderFailsWithTheStepsText) {
    register_support_commands(commands_);
    test::TestContext none;
    EXPECT_EQ(call("open_logs_folder", none).error(), "Failed to locate the data folder: no application-data folder");

    fs::create_directories(tmp_ / "data");
    std::ofstream(tmp_ / "data" / "logs") << "a file where the folder goes";
    test::TestContext ctx(tmp_ / "data");
    auto refused = call("open_logs_folder", ctx);
    ASSERT_FALSE(refused);
    // Only the start is compared, since the rest is the system's own reason. The missing record
    // then shows that a failed creation stops before the file manager is started.
    EXPECT_EQ(refused.error().get<std::string>().rfind("Failed to create " + (tmp_ / "data" / "logs").string() + ": ", 0),
              0u)
        << refused.error().dump();
    EXPECT_FALSE(fs::exists(session().record));
}

TEST_F(SupportCommandsTest, WithoutAHandlerTheDefaultOpenerGivesItsReason) {
    session();
    // The length is given because the text begins with a zero byte; without it the string would
    // end there and the file would be empty.
    std::ofstream(tmp_ / "blob.velto-unknown", std::ios::binary) << std::string("\x00\x01\x02\xff", 4);
    auto opened = support::open_with_default_handler(tmp_ / "blob.velto-unknown");
    ASSERT_FALSE(opened);
    EXPECT_FALSE(opened.error().empty());
}

TEST_F(SupportCommandsTest, TheReportNamesTheSystemTheEngineAndTheDisplay) {
    register_support_commands(commands_, SupportShellFacts{[] { return std::optional<std::string>("2.50.1"); },
                                                           [](core::App&) { return std::optional<double>(1.5); }});
    test::TestContext ctx(tmp_ / "data");
    // The report is expected to show the second monitor, the one flagged true, and not the first
    // in the list. The shell's scale of 1.5 becomes 150%.
    ctx.platform.screens().set_monitors({{0, 0, 1280, 1024, false}, {1280, 0, 2560, 1440, true}});
    fs::create_directories(tmp_ / "data");
    // The left side of the comma creates the empty file and the right side gives its path to
    // resize_file. 3 * 1048576 bytes are reported as 3.0 MB.
    std::filesystem::resize_file((std::ofstream(tmp_ / "data" / "velto.db"), tmp_ / "data" / "velto.db"), 3 * 1048576);
    const char* old_home = std::getenv("HOME");
    const std::string saved = old_home != nullptr ? old_home : "";
    // Makes the temporary folder the home folder, so the data folder below it must appear as
    // %USERPROFILE%/data.
    setenv("HOME", tmp_.path().c_str(), 1);
    auto report = call("get_diagnostic_report", ctx);
    if (old_home != nullptr) setenv("HOME", saved.c_str(), 1);
    ASSERT_TRUE(report) << report.error().dump();
    const std::string text = report->get<std::string>();
    EXPECT_EQ(text.rfind("Velto " + std::string(core::kVersion) + " (", 0), 0u) << text;
    EXPECT_NE(text.find("\nSystem: Linux "), std::string::npos) << text;
    EXPECT_NE(text.find("\nWebKitGTK: 2.50.1\nDisplay: 2560x1440 at 150%\nData folder: %USERPROFILE%/data\n"
                        "Database: 3.0 MB\n\n--- Last log lines ---\n(no log lines yet)\n"),
              std::string::npos)
        << text;
}

TEST_F(SupportCommandsTest, TheReportFallsBackFactByFact) {
    // No shell facts are given, so the engine version has no source and reads unknown.
    register_support_commands(commands_);
    test::TestContext ctx(tmp_ / "data");
    ctx.platform.screens().refuse("no display");
    auto report = call("get_diagnostic_report", ctx);
    ASSERT_TRUE(report) << report.error().dump();
    const std::string text = report->get<std::string>();
    EXPECT_NE(text.find("\nWebKitGTK: unknown\nDisplay: unknown\n"), std::string::npos) << text;
    // The data folder was never created, yet the report succeeds and only this line tells of it.
    EXPECT_NE(text.find("\nDatabase: not found\n"), std::string::npos) << text;

    // A context without a data folder has no fallback: the whole command fails.
    test::TestContext none;
    EXPECT_EQ(call("get_diagnostic_report", none).error(), "Failed to locate the data folder: no application-data folder");
}

}  // namespace
}  // namespace velto::support
