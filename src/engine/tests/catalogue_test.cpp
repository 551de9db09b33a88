/*
 * Checks the table that maps action type strings to arms, and the dispatch that hands an action to
 * the body attached for its arm. Where a rule covers the whole table the tests walk arm_table()
 * itself, so a new row is covered without editing them. Failures are mostly compared as whole
 * strings, so rewording an error breaks a test here. The delay test swaps the clock for a
 * recorder, so it can ask for two minutes and return at once.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "fakes.hpp"

namespace velto::engine {
namespace {

using test::make_action;

TEST(Catalogue, EveryTypeHasExactlyOneArmAndTheTableIsInArmOrder) {
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < arm_table().size(); ++i) {
        const ArmInfo& info = arm_table()[i];
        // Row i has to hold the arm whose enum value is i. The address comparisons then require
        // arm_info and find_arm to hand back the table's own row, not a copy.
        EXPECT_EQ(static_cast<std::size_t>(info.arm), i) << info.name;
        EXPECT_EQ(&arm_info(info.arm), &info);
        for (auto t : info.types) {
            // insert reports false for a string already in the set, so a type listed twice, in one
            // row or in two, fails here.
            EXPECT_TRUE(seen.insert(t).second) << t;
            EXPECT_EQ(find_arm(t), &info) << t;
        }
    }
    EXPECT_EQ(arm_table().size(), kArmCount);
    EXPECT_EQ(find_arm("launch-app")->arm, Arm::ApplicationLaunch);
    EXPECT_EQ(find_arm("show_message")->arm, Arm::Notification);
    EXPECT_EQ(find_arm("play-sound-category")->arm, Arm::Sound);
    EXPECT_EQ(find_arm("run-macro")->arm, Arm::MacroReference);
}

TEST(Catalogue, TypesOutsideTheTableAreUnsupported) {
    Catalogue catalogue;
    RunContext ctx{catalogue};
    // Matching is exact: a capital letter, a trailing space or an empty string all miss. Being
    // found by find_arm is not enough either: run-macro resolves to MacroReference in the test
    // above, yet dispatch answers it as unsupported.
    for (const char* type : {"Left_Click", "left_click ", "", "Wait", "execute_macro", "run_macro", "run-macro"}) {
        auto r = catalogue.dispatch(make_action("a", type), ctx);
        ASSERT_FALSE(r) << type;
        EXPECT_EQ(r.error().to_string(),
                  std::string("System Error: Failed to initialize input system: Unsupported action type: ") + type);
        // The category does not follow the "System Error" wording of the text: an unknown type
        // counts as invalid parameters.
        EXPECT_EQ(r.error().category(), core::ErrorCategory::InvalidParameters) << type;
    }
}

TEST(Catalogue, AnArmWithoutABodyFailsNamingTheType) {
    Catalogue catalogue;
    RunContext ctx{catalogue};
    for (const auto& info : arm_table()) {
        // Engine-owned arms do not wait for a body to be attached; Delay has one on a fresh
        // catalogue, as checked after the loop.
        if (info.engine_owned) continue;
        EXPECT_FALSE(catalogue.has_body(info.arm)) << info.name;
        for (auto t : info.types) {
            auto r = catalogue.dispatch(make_action("a", std::string(t)), ctx);
            ASSERT_FALSE(r) << t;
            EXPECT_EQ(r.error().to_string(),
                      "System Error: Failed to initialize input system: " + std::string(t) + " is not available yet");
        }
    }
    EXPECT_TRUE(catalogue.has_body(Arm::Delay));
}

TEST(Catalogue, AttachedBodiesGetTheActionAndTheEngineArmsStayTheEngines) {
    Catalogue catalogue;
    std::vector<std::string> seen;
    // One body serves both spellings of the type and receives the action with its spelling as
    // sent, so a body that looks at action_type must know both.
    catalogue.attach(Arm::Sound, [&](const MacroAction& a, RunContext&) -> ActionResult {
        seen.push_back(a.action_type);
        return core::CommandResponse::make_success(core::ActionType::Sound, "played");
    });
    RunContext ctx{catalogue};
    ASSERT_TRUE(catalogue.dispatch(make_action("a", "play_sound_category"), ctx));
    ASSERT_TRUE(catalogue.dispatch(make_action("b", "play-sound-category"), ctx));
    EXPECT_EQ(seen, (std::vector<std::string>{"play_sound_category", "play-sound-category"}));

    auto noop = [](const MacroAction&, RunContext&) -> ActionResult {
        return std::unexpected(core::AppError::input_init(""));
    };
    // The body itself is never called; it only gives attach something to refuse.
    EXPECT_THROW(catalogue.attach(Arm::Delay, noop), std::logic_error);
    EXPECT_THROW(catalogue.attach(Arm::MacroReference, noop), std::logic_error);
}

TEST(Catalogue, ABodyThatThrowsAnswersItsArmsFaultText) {
    const std::pair<Arm, const char*> cases[] = {
        {Arm::Mouse, "Failed to execute mouse action: "},
        {Arm::Keyboard, "Failed to execute keyboard action: "},
        {Arm::Settings, "Failed to execute settings: "},
        {Arm::Notification, "Notification execution failed: "},
    };
    for (const auto& [arm, prefix] : cases) {
        Catalogue catalogue;
        // An exception leaving a body comes back as an error value: the arm's own prefix followed
        // by what(), for example "Failed to execute mouse action: boom".
        catalogue.attach(arm, [](const MacroAction&, RunContext&) -> ActionResult { throw std::runtime_error("boom"); });
        RunContext ctx{catalogue};
        auto r = catalogue.dispatch(make_action("a", std::string(arm_info(arm).types[0])), ctx);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_string(), std::string("System Error: Failed to initialize input system: ") + prefix + "boom");
    }
}

TEST(Catalogue, ARefusedActionNeverReachesItsArm) {
    test::FakeArms arms;
    RunContext ctx{arms.catalogue};
    MacroAction a = make_action("r", "left_click");
    // The refusal travels inside the action, and dispatch returns it unchanged even though
    // left_click has a working body here.
    a.refusal = core::AppError::invalid_parameter("repeat_count", "-1", "Repeat count must be between 0 and 4294967295");
    auto r = arms.catalogue.dispatch(a, ctx);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), a.refusal->to_string());
    EXPECT_TRUE(arms.calls.empty());
}

TEST(DelayArm, SleepsTheWholeWaitInOnePieceAndSaysSo) {
    Catalogue catalogue;
    test::RecordingPacing pacing;
    // The flag is set before the dispatch, so a cancellable sleep would have been recorded with
    // true; the expected false means the plain pause was used.
    auto flag = std::make_shared<std::atomic<bool>>(true);
    RunContext ctx{catalogue, CancelToken(flag)};
    ctx.pacing = &pacing;

    // 2 min is 2 * 60000 = 120000 ms, asked for as a single pause.
    auto r = catalogue.dispatch(make_action("d", "delay", {{"duration", 2}, {"unit", "min"}}), ctx);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->message, "Delay of 120000ms executed");
    EXPECT_EQ(r->action, core::ActionType::KeyPress);
    EXPECT_TRUE(r->success);
    EXPECT_EQ(pacing.pauses, (std::vector<test::Pause>{{false, 120000}})) << "a stop does not shorten it";

    auto zero = catalogue.dispatch(make_action("d", "wait", {{"duration", 0}}), ctx);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->message, "Delay of 0ms executed");

    auto bad = catalogue.dispatch(make_action("d", "wait", {{"duration", "x"}}), ctx);
    ASSERT_FALSE(bad);
    // The rejected value is printed as JSON, which is why the string x appears with its own
    // quotes.
    EXPECT_EQ(bad.error().to_string(),
              "Input Error: Invalid parameter 'duration' with value '\"x\"': Delay duration must be a non-negative integer");
}

}  // namespace
}  // namespace velto::engine
