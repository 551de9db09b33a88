/*
 * Checks the power action at two levels: the conversion alone, with its defaults and error text,
 * and whole runs dispatched through a catalogue onto a fake platform. The fake's list of power
 * calls and the recorded pauses show what a run did.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "actions/arms.hpp"
#include "actions/system/command_arm.hpp"
#include "engine/catalogue.hpp"
#include "engine/context.hpp"
#include "platform/fake/fake_platform.hpp"
#include "recorded_pauses.hpp"

namespace velto::actions::system {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

// Without a second argument the repeat count stays unset, which lets the tests reach the
// conversion's own default of 1.
engine::MacroAction action(json params, std::optional<std::uint32_t> repeat = std::nullopt) {
    engine::MacroAction a;
    a.id = "c";
    a.action_type = "commands_category";
    a.parameters = std::move(params);
    a.repeat_count = repeat;
    return a;
}

TEST(CommandArm, TheCategoryAndCountAreTakenAsWritten) {
    struct Case {
        engine::MacroAction action;
        std::string category;
        std::uint32_t repeat;
    };
    // The first case has no count and gets 1; the second shows that a written 0 is not replaced by
    // that default.
    const std::vector<Case> cases = {
        {action({{"category", "lock"}}), "lock", 1},
        {action({{"category", "shutdown"}}, 0), "shutdown", 0},
        {action({{"category", "restart"}}, 4), "restart", 4},
        // Not mapped to a known name here: the power action refuses it.
        {action({{"category", "sleep"}}), "sleep", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        auto p = convert_to_system_command_parameters(c.action);
        ASSERT_TRUE(p) << p.error().to_string();
        EXPECT_EQ(p->category, c.category);
        EXPECT_EQ(p->repeat_count, c.repeat);
    }
}

TEST(CommandArm, AnActionWithoutACategoryTextIsNotSetUp) {
    const std::string text =
        "System Error: Failed to initialize input system: System command action not configured. You must first "
        "configure the action in the macro editor to define which command to execute. Available parameters: ";
    struct Case {
        json params;
        std::string keys;
    };
    // No parameters, a category that is no text, and a key with a capital C, which does not match.
    // The list in the error names keys, not values, so x appears although it is null.
    const std::vector<Case> cases = {
        {json::object(), "[]"},
        {{{"category", 5}}, "[\"category\"]"},
        {{{"Category", "lock"}, {"x", nullptr}}, "[\"Category\", \"x\"]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params.dump());
        auto p = convert_to_system_command_parameters(action(c.params));
        ASSERT_FALSE(p);
        EXPECT_EQ(p.error().to_string(), text + c.keys);
    }
}

// The catalogue, the fake platform and the pauses last as long as the fixture, so the records of
// several runs add up. Each run gets a new context that points at them.
struct Fixture {
    Fixture() { attach_action_arms(catalogue); }
    engine::ActionResult run(engine::MacroAction a) {
        engine::RunContext ctx{catalogue};
        ctx.platform = &fake.platform;
        ctx.pacing = &pacing;
        return catalogue.dispatch(a, ctx);
    }
    engine::Catalogue catalogue;
    platform::fake::FakePlatform fake;
    test::RecordedPauses pacing;
};

TEST(CommandArm, ARunLocksAsOftenAsTheActionSaysWithThePausesOnTheRunsClock) {
    Fixture f;
    auto r = f.run(action({{"category", "lock"}}, 3));
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->message, "System command 'lock' executed successfully on Linux");
    EXPECT_EQ(r->action, core::ActionType::SystemCommand);
    EXPECT_EQ(f.fake.power().calls(), (Strings{"lock session", "lock session", "lock session"}));
    // Three locks need two pauses of 100 ms: one between each pair of repetitions and none after
    // the last.
    EXPECT_EQ(f.pacing.pauses, (std::vector<std::uint64_t>{100, 100}));
}

TEST(CommandArm, ARunPassesConversionAndCommandErrorsOn) {
    Fixture f;
    // A boolean is no category text, so this run stops in the conversion.
    auto missing = f.run(action({{"category", true}}));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().to_string().find("System command action not configured.") != std::string::npos);
    // "sleep" is text and passes the conversion; the power action refuses it, which is why the
    // error is of another kind.
    auto unknown = f.run(action({{"category", "sleep"}}));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().to_string(),
              "Input Error: Invalid parameter 'category' with value 'sleep': Unsupported system command");
    // Covers both runs: neither error came after a call to the power service had been made.
    EXPECT_TRUE(f.fake.power().calls().empty());
}

}  // namespace
}  // namespace velto::actions::system
