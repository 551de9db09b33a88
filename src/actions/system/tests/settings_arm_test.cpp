/*
 * Exercises the settings arm along two routes that share one fixture. One dispatches an action
 * through the catalogue, so the run's own pacing and platform are used; the other calls the
 * executing function directly, so a test can choose the operating system. Both act on the same
 * fake platform, whose audio changes and input entries show what was really done. The cases cover
 * lenient reading, refusals, the system check and the passing on of errors.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "actions/arms.hpp"
#include "actions/system/settings_arm.hpp"
#include "engine/catalogue.hpp"
#include "engine/context.hpp"
#include "platform/fake/fake_platform.hpp"
#include "recorded_pauses.hpp"

namespace velto::actions::system {
namespace {

using core::os_detection::OperatingSystem;
using nlohmann::json;

engine::MacroAction action(json params, std::string type = "settings_category") {
    engine::MacroAction a;
    a.id = "a";
    a.action_type = std::move(type);
    a.parameters = std::move(params);
    return a;
}

struct Fixture {
    Fixture() { attach_action_arms(catalogue); }
    engine::ActionResult run(json params) {
        engine::RunContext ctx{catalogue};
        ctx.platform = &fake.platform;
        ctx.pacing = &pacing;
        return catalogue.dispatch(action(std::move(params)), ctx);
    }
    // Skips the catalogue and takes the system as an argument, so the outcome does not depend on
    // the machine running the tests. The pause it hands over does nothing, so pacing stays empty
    // on this route.
    std::expected<core::CommandResponse, core::AppError> convert(json params, OperatingSystem os = OperatingSystem::Linux) {
        return execute_system_settings_action_with_os(
            action(std::move(params)), os, velto::system::settings::hands_of(&fake.platform, [](std::uint32_t) {}));
    }
    engine::Catalogue catalogue;
    platform::fake::FakePlatform fake;
    test::RecordedPauses pacing;
};

TEST(SettingsArm, ARunSetsTheVolumeAndItsFallbackPausesGoThroughTheRunsClock) {
    Fixture f;
    auto r = f.run({{"category", "sound"}, {"mode", "set"}, {"fixedValue", 40}});
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->message, "Volume set to 40%");
    EXPECT_EQ(f.fake.audio().changes(), (std::vector<std::string>{"set 0.4"}));
    EXPECT_TRUE(f.pacing.pauses.empty());

    // With the audio endpoint unreachable the same request still succeeds, but through input
    // events. The pause list was empty until now, so the 52 pauses of 10 ms all belong to this
    // second run, and each goes with two input entries, 104 in total.
    f.fake.audio().unreachable = std::string(platform::kNoEndpoint);
    ASSERT_TRUE(f.run({{"category", "sound"}, {"mode", "set"}, {"fixed_value", 4}}));
    EXPECT_EQ(f.pacing.pauses, std::vector<std::uint64_t>(52, 10));
    EXPECT_EQ(f.fake.input->entries().size(), 2u * 52);
}

TEST(SettingsArm, TheRequestIsReadLeniently) {
    struct Case {
        json params;
        std::string message;
    };
    // The fake starts at 50%, so a change of -20 gives 30% and an unreadable change leaves 50%. A
    // fixed value of -5 is not used either: the brightness is set to 50% instead of failing.
    const std::vector<Case> cases = {
        // A number written as text is no value: the change is 0.
        {{{"category", "sound"}, {"mode", "adjust"}, {"adjustValue", "10"}}, "Volume adjusted from 50% to 50%"},
        {{{"category", "sound"}, {"mode", "adjust"}, {"adjust_value", -20}}, "Volume adjusted from 50% to 30%"},
        // The camelCase key decides alone when present, even with a value of the wrong kind.
        {{{"category", "sound"}, {"mode", "adjust"}, {"adjustValue", 2.5}, {"adjust_value", 10}},
         "Volume adjusted from 50% to 50%"},
        {{{"category", "brightness"}, {"mode", "set"}, {"fixedValue", -5}}, "Brightness set to 50%"},
        {{{"category", "brightness"}, {"mode", "set"}, {"fixed_value", 80}}, "Brightness set to 80%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params.dump());
        // A new fixture for each case puts the volume back at its start; with a shared one, the
        // -20 case would shift the numbers of the cases after it.
        Fixture f;
        auto r = f.convert(c.params);
        ASSERT_TRUE(r) << r.error().to_string();
        EXPECT_EQ(r->message, c.message);
    }
}

TEST(SettingsArm, AnActionNotSetUpIsRefusedWithItsText) {
    struct Case {
        json params;
        OperatingSystem os;
        std::string details;
    };
    // The text ends with the list of keys the action does hold, so an empty action gives "[]".
    const std::string not_configured =
        "System settings action not configured. You must first configure the action in the macro editor to define which "
        "setting to modify. Available parameters: ";
    const std::string no_mode = "Missing mode for system settings. Supported modes are: adjust, set, mute";
    // A category that is not text counts as an action not configured, though its key is still
    // listed. Once the category is text, a mode that is absent or not text gives the shorter
    // message about the mode.
    const std::vector<Case> cases = {
        {json::object(), OperatingSystem::Linux, not_configured + "[]"},
        {{{"category", 3}, {"mode", "set"}}, OperatingSystem::Linux, not_configured + "[\"category\", \"mode\"]"},
        {{{"category", "sound"}}, OperatingSystem::Linux, no_mode},
        {{{"category", "sound"}, {"mode", true}}, OperatingSystem::Linux, no_mode},
        // The request is read before the system is looked at.
        {{{"category", "sound"}}, OperatingSystem::MacOS, no_mode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.details);
        Fixture f;
        auto r = f.convert(c.params, c.os);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_string(), "System Error: Failed to initialize input system: " + c.details);
    }
}

// The system is only an argument here, so the Windows case also succeeds against the same fake
// platform. On a refused system the error carries that system's name, and the empty change list
// shows that the audio was not touched.
TEST(SettingsArm, OnlyWindowsAndLinuxCarryOutTheChange) {
    for (auto os : {OperatingSystem::MacOS, OperatingSystem::Unknown}) {
        Fixture f;
        auto r = f.convert({{"category", "sound"}, {"mode", "set"}}, os);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_json(), core::AppError(core::SystemError{core::system_error::OsNotSupported{
                                                          std::string(core::os_detection::to_string(os))}})
                                           .to_json());
        EXPECT_TRUE(f.fake.audio().changes().empty());
    }
    Fixture f;
    EXPECT_TRUE(f.convert({{"category", "sound"}, {"mode", "set"}}, OperatingSystem::Windows));
}

// The category is text, so reading succeeds and the operation itself refuses the word "volume".
// Its error comes back through the catalogue with no prefix added by the arm.
TEST(SettingsArm, TheOperationsErrorsReachTheRunUnchanged) {
    Fixture f;
    auto r = f.run({{"category", "volume"}, {"mode", "set"}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(),
              "System Error: Failed to execute system command 'system_settings': Invalid category "
              "'volume', expected: sound or brightness");
}

}  // namespace
}  // namespace velto::actions::system
