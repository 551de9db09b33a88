/*
 * Sends the core and support commands through a real Dispatcher and compares the replies, down to
 * the exact error texts. The fixture registers both command groups and offers a context that
 * starts with one pending macro launch. call() turns the dispatcher's callback into a return
 * value, so a test can change state through the fixture and watch the effect in the next reply.
 * The log file can be opened once per process, so its states are checked in order inside one test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>

#include "command_context.hpp"
#include "core/logging.hpp"
#include "dispatch/dispatcher.hpp"
#include "support/core_commands.hpp"
#include "support/support_commands.hpp"
#include "temp_dir.hpp"

namespace velto::support {
namespace {

using dispatch::Dispatcher;
using dispatch::Reply;
using namespace std::chrono_literals;

class CoreCommandsTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the dispatcher is created over a still empty
    // command set and the registrations must reach it through that same object.
    CoreCommandsTest() {
        register_core_commands(commands);
        register_support_commands(commands);
    }
    // Goes through the dispatcher and waits for the one reply.
    Reply call(std::string_view name, nlohmann::json args = nlohmann::json::object()) {
        std::promise<Reply> p;
        auto f = p.get_future();
        // The callback holds p by reference, so this frame must stay alive until the reply is in;
        // f.get() blocks until then. A second reply would make set_value throw.
        EXPECT_TRUE(dispatcher.dispatch(name, std::move(args), [&](Reply r) { p.set_value(std::move(r)); }));
        EXPECT_EQ(f.wait_for(10s), std::future_status::ready);
        return f.get();
    }

    // The dispatcher is declared last because it is built from the other two, and it is therefore
    // destroyed first.
    dispatch::CommandSet commands;
    velto::test::TestContext fixture{std::nullopt, core::DesktopMacroLaunch{"macro-7", true}};
    Dispatcher dispatcher{commands, fixture.context};
};

TEST_F(CoreCommandsTest, ExecutionsAreListedAndStopped) {
    EXPECT_EQ(call("list_active_executions").value().dump(), "[]");
    auto run = fixture.executions.start("e-1", "m-1", "Daily report");
    EXPECT_EQ(call("list_active_executions").value().dump(),
              R"([{"executionId":"e-1","macroId":"m-1","macroName":"Daily report"}])");

    // An unknown id is an error and must leave the flag of the run that does exist untouched.
    EXPECT_EQ(call("stop_macro_execution", {{"executionId", "nope"}}).error(), "Execution not found");
    EXPECT_FALSE(run.cancel->load());
    EXPECT_EQ(call("stop_macro_execution", {{"executionId", "e-1"}}).value(), nullptr);
    EXPECT_TRUE(run.cancel->load());
    EXPECT_EQ(call("list_active_executions").value().size(), 1u);  // listed until the run ends
    // The snake_case key does not stand in for executionId, so the argument counts as missing.
    EXPECT_EQ(
        call("stop_macro_execution", {{"execution_id", "e-1"}}).error(),
        "invalid args `executionId` for command `stop_macro_execution`: command stop_macro_execution missing required key executionId");
}

TEST_F(CoreCommandsTest, PendingLaunchIsTakenOnce) {
    EXPECT_EQ(call("take_pending_macro_launch").value().dump(), R"({"macroId":"macro-7","showOverlay":true})");
    EXPECT_EQ(call("take_pending_macro_launch").value(), nullptr);
    EXPECT_FALSE(fixture.pending_launch.has_pending());
}

TEST_F(CoreCommandsTest, SeparatorGoesToStandardOutputOnly) {
    ::testing::internal::CaptureStdout();
    Reply r = call("log_sequence_separator", {{"ignored", 1}});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\x1b[34m[--------------------------------------]\x1b[0m\n");
    EXPECT_EQ(r.value(), nullptr);
}

// The log folder is process-wide and set once, so one test covers the commands that use it.
TEST_F(CoreCommandsTest, PageErrorsReachTheLogFileAndReadLogsMasksHome) {
    if (core::logging::log_directory()) GTEST_SKIP() << "the log file of this process is already open";
    EXPECT_EQ(call("read_logs").value(), "");  // before the log file was ever opened

    test::TempDir tmp;
    const auto home = tmp / "home" / "ana";
    const char* old_home = std::getenv("HOME");
    std::string saved = old_home ? old_home : "";
    ::setenv("HOME", home.c_str(), 1);

    ASSERT_TRUE(core::logging::init_file_logging(tmp / "data" / "logs"));
    EXPECT_EQ(call("read_logs").value(), "");

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(
        call("log_frontend_error", {{"context", "Open " + home.string() + "/a.json"}, {"message", "line1\nline2"}}).value(),
        nullptr);
    // A null context is accepted and gives the same line as a context that was left out.
    EXPECT_EQ(call("log_frontend_error", {{"message", "no context"}, {"context", nullptr}}).value(), nullptr);
    ::testing::internal::GetCapturedStdout();

    // HOME is put back only after read_logs has answered, because the mask depends on the home
    // folder named in the environment.
    const std::string logs = call("read_logs").value().get<std::string>();
    if (old_home) ::setenv("HOME", saved.c_str(), 1);
    else ::unsetenv("HOME");

    std::istringstream in(logs);
    std::string first, second, last;
    std::getline(in, first);
    std::getline(in, second);
    // Two calls must give exactly two lines: the line break inside the first message is stored as
    // a backslash and an n, so it does not start a third.
    EXPECT_FALSE(std::getline(in, last) && !last.empty()) << logs;
    EXPECT_NE(first.find("] ERROR [interface] Open %USERPROFILE%/a.json: line1\\nline2"), std::string::npos) << first;
    EXPECT_NE(second.find("] ERROR [interface] no context"), std::string::npos) << second;
    EXPECT_EQ(logs.find(home.string()), std::string::npos);
    EXPECT_EQ(logs.back(), '\n');
}

TEST_F(CoreCommandsTest, LogFrontendErrorNeedsItsMessage) {
    EXPECT_EQ(
        call("log_frontend_error", {{"context", "c"}}).error(),
        "invalid args `message` for command `log_frontend_error`: command log_frontend_error missing required key message");
}

}  // namespace
}  // namespace velto::support
