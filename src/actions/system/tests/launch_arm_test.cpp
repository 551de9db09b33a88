/*
 * Checks how launch parameters are read and how the launch arm answers. The first test calls the
 * conversion directly; the others dispatch actions through the catalogue, with a fake platform
 * that lists the programs started and ended. The program to launch is a real file in a temporary
 * folder, because the launch looks for it on disk.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "actions/arms.hpp"
#include "actions/system/launch_arm.hpp"
#include "command_context.hpp"
#include "engine/context.hpp"
#include "engine/pacing.hpp"
#include "recorded_pauses.hpp"
#include "temp_dir.hpp"

namespace velto::actions::system {
namespace {

using nlohmann::json;
namespace apps = ::velto::system::applications;

TEST(LaunchAdapterTest, EachFieldComesFromTheFirstKeyOfItsKind) {
    struct Case {
        json parameters;
        apps::ApplicationLaunchParameters expected;
    };
    // The expected fields are mode, name, path, process name and the administrator flag, with {}
    // for an empty one. A value of the wrong kind gives way to the second key, and 1 is no
    // boolean, so that flag stays empty. False and the empty path count as values and are kept.
    // "Browse" keeps its capital, since the conversion does not judge the mode.
    const std::vector<Case> cases = {
        {{{"selection_mode", "browse"}}, {"browse", {}, {}, {}, {}}},
        {{{"selection_mode", 1}, {"selectionMode", "browse"}}, {"browse", {}, {}, {}, {}}},
        {{{"selection_mode", nullptr}, {"selectionMode", "existing"}}, {"existing", {}, {}, {}, {}}},
        {{{"selection_mode", "Browse"}, {"selectionMode", "browse"}}, {"Browse", {}, {}, {}, {}}},
        {{{"selectionMode", "x"}, {"run_as_admin", false}, {"runAsAdmin", true}}, {"x", {}, {}, {}, false}},
        {{{"selectionMode", "x"}, {"run_as_admin", "yes"}, {"runAsAdmin", true}}, {"x", {}, {}, {}, true}},
        {{{"selectionMode", "x"}, {"run_as_admin", 1}}, {"x", {}, {}, {}, {}}},
        {{{"selection_mode", "x"},
          {"applicationName", "Tool"},
          {"application_path", 5},
          {"applicationPath", "/opt/tool"},
          {"process_name", "tool"},
          {"processName", "other"}},
         {"x", "Tool", "/opt/tool", "tool", {}}},
        {{{"selection_mode", "x"}, {"application_path", ""}}, {"x", {}, "", {}, {}}},
    };
    for (const Case& c : cases) {
        auto p = convert_application_launch_parameters(c.parameters);
        ASSERT_TRUE(p) << c.parameters.dump();
        EXPECT_EQ(*p, c.expected) << c.parameters.dump() << " gave " << apps::debug_string(*p);
    }
    // Three ways to have no mode: no keys, both keys with values that are not text, and parameters
    // that are no object at all.
    for (const json& missing : {json::object(), json{{"selection_mode", 1}, {"selectionMode", false}}, json(nullptr)}) {
        auto p = convert_application_launch_parameters(missing);
        ASSERT_FALSE(p) << missing.dump();
        EXPECT_EQ(p.error().to_string(),
                  "System Error: Failed to initialize input system: Missing required parameter: selection_mode");
    }
}

// Gives each test its own folder, catalogue, fake platform and pause list, and one context that
// ties them together for the dispatches.
class LaunchArmTest : public ::testing::Test {
protected:
    LaunchArmTest() {
        attach_action_arms(ctx.catalogue);
        context.platform = &ctx.platform.platform;
        context.pacing = &pacing;
        // The file has to exist, or the browse mode would answer "File not found". Its content
        // does not matter to these tests.
        std::ofstream(tool) << "#!/bin/sh\n";
    }

    engine::MacroAction action(std::string type, json parameters) {
        engine::MacroAction a;
        a.id = "a1";
        a.action_type = std::move(type);
        a.parameters = std::move(parameters);
        return a;
    }

    // The order of these members matters: tool is built from dir, and context refers to the
    // catalogue in ctx, so each must be declared after what it uses.
    test::TempDir dir;
    // The space in the name shows that the path is passed on whole, and the messages show that the
    // ending is dropped: "my tool.sh" becomes 'my tool'.
    const std::string tool = (dir / "my tool.sh").string();
    velto::test::TestContext ctx;
    test::RecordedPauses pacing;
    engine::RunContext context{ctx.catalogue};
};

TEST_F(LaunchArmTest, EveryLaunchTypeStartsTheProgramAndAnswersItsMessage) {
    const std::vector<const char*> types = {"launch-app",         "launch_app", "application-launch",
                                            "application_launch", "open-app",   "open_app"};
    // All six names must lead to the same arm, so each is dispatched with the same parameters and
    // must give the same answer.
    for (const char* type : types) {
        auto launched =
            ctx.catalogue.dispatch(action(type, {{"selectionMode", "browse"}, {"applicationPath", tool}}), context);
        ASSERT_TRUE(launched) << type << ": " << launched.error().to_string();
        EXPECT_TRUE(launched->success);
        EXPECT_EQ(launched->message, "Application 'my tool' launched successfully");
        EXPECT_EQ(launched->action, core::ActionType::SystemActions);
        // The process id of the started program must not show up in the answer.
        EXPECT_EQ(launched->metadata, std::nullopt);
    }
    // One start for each type name, six in all, each with the full path unchanged.
    EXPECT_EQ(ctx.platform.processes().started(), std::vector<std::string>(types.size(), tool));
    // Type names are matched exactly: other capitals, a trailing space or a missing separator make
    // them unknown, though the parameters are good.
    for (const char* other : {"Launch_App", "launch_app ", "launchApp", "openApp", "open_application"}) {
        auto refused =
            ctx.catalogue.dispatch(action(other, {{"selection_mode", "browse"}, {"application_path", tool}}), context);
        ASSERT_FALSE(refused) << other;
        EXPECT_EQ(refused.error().to_string(),
                  std::string("System Error: Failed to initialize input system: Unsupported action type: ") + other);
    }
    // The count is still that of the accepted types, so the refused actions started nothing.
    EXPECT_EQ(ctx.platform.processes().started().size(), types.size());
}

TEST_F(LaunchArmTest, AFailureCarriesExactlyTheLaunchText) {
    struct Case {
        json parameters;
        std::string text;
    };
    // The first three cases pass the conversion and fail in the launch: no path, a path that does
    // not exist, and a mode with the wrong capital. The last fails in the conversion.
    const std::vector<Case> cases = {
        {{{"selection_mode", "existing"}}, "No application path available"},
        {{{"selection_mode", "browse"}, {"application_path", dir.path().string() + "/gone"}},
         "File not found: " + dir.path().string() + "/gone"},
        {{{"selection_mode", "Browse"}, {"application_path", tool}}, "Unknown selection mode"},
        {{{"application_path", tool}}, "Missing required parameter: selection_mode"},
    };
    for (const Case& c : cases) {
        auto failed = ctx.catalogue.dispatch(action("launch_app", c.parameters), context);
        ASSERT_FALSE(failed) << c.parameters.dump();
        // Comparing the JSON forms covers the kind of error as well as its text, so a prefix added
        // by the arm would fail the test.
        EXPECT_EQ(failed.error().to_json(), core::AppError::input_init(c.text).to_json()) << c.parameters.dump();
    }
    // None of the failures may have started a program first.
    EXPECT_TRUE(ctx.platform.processes().started().empty());
}

TEST_F(LaunchArmTest, TheElevatedLaunchPausesThroughTheRunsPacing) {
    // Process 300 bears the tool's full file name, while 301 matches only its last part. Just 300
    // may be ended, which shows that whole names are compared.
    ctx.platform.processes().add(300, "my tool.sh");
    ctx.platform.processes().add(301, "tool.sh");
    auto launched = ctx.catalogue.dispatch(
        action("application-launch", {{"selection_mode", "browse"}, {"application_path", tool}, {"runAsAdmin", true}}),
        context);
    ASSERT_TRUE(launched) << launched.error().to_string();
    EXPECT_EQ(launched->message, "Application 'my tool' launch initiated as administrator");
    EXPECT_EQ(ctx.platform.processes().terminated(), std::vector<std::uint32_t>{300});
    // The pauses land in the run's pacing, in the order they were asked for: 500 ms, then 100 ms.
    EXPECT_EQ(pacing.pauses, (std::vector<std::uint64_t>{500, 100}));
    // The fake lists an elevated start with "admin " before the path, which tells it from a plain
    // one.
    EXPECT_EQ(ctx.platform.processes().started(), std::vector<std::string>{"admin " + tool});
}

TEST_F(LaunchArmTest, WithoutProcessControlTheLaunchFailsCleanly) {
    // Without a platform the arm hands the launch a null process control. The parameters and the
    // file are good, so the missing control is the one thing left to fail on, and it must come
    // back as an error, not a crash.
    context.platform = nullptr;
    auto failed =
        ctx.catalogue.dispatch(action("launch_app", {{"selection_mode", "browse"}, {"application_path", tool}}), context);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().to_json(),
              core::AppError::input_init("Failed to launch application: " + tool +
                                         " (Linux error: this platform cannot start or end programs)")
                  .to_json());
}

}  // namespace
}  // namespace velto::actions::system
