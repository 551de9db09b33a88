/*
 * Checks the keyboard arm at two levels. The reading tests give JSON text straight to the
 * parameter readers and compare whole records or errors. The remaining tests mostly dispatch
 * actions through a full catalogue over a fake platform, then look at the returned message, the
 * key events in the fake's journal and the pauses its pacing recorded. Two go another way: one
 * calls the adapters directly to choose an operating system, and one executes a list of actions to
 * see what is released at the end.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "actions/arms.hpp"
#include "actions/input/keyboard_arm.hpp"
#include "engine/context.hpp"
#include "engine/file_runs.hpp"
#include "platform/fake/fake_platform.hpp"
#include "recorded_pauses.hpp"

namespace velto::actions::input {

using core::os_detection::OperatingSystem;
namespace {

using nlohmann::json;
using Steps = std::vector<std::string>;
namespace kb = velto::input::keyboard;

engine::MacroAction key_action(const char* params_text) {
    engine::MacroAction a;
    a.id = "k";
    // The catalogue uses this type to find the keyboard arm.
    a.action_type = "key_category";
    a.parameters = json::parse(params_text);  // numbers keep the kinds a stored macro gives them
    return a;
}

// The program's catalogue, as main builds it, over the fake platform.
struct Fixture {
    // All arms are attached, not just the keyboard one, so a test also covers the route from
    // action type to arm.
    Fixture() { attach_action_arms(catalogue); }
    engine::ActionResult run(const char* params_text) {
        // The context lasts for one dispatch, but the catalogue, platform and pacing it points to
        // belong to the fixture, so their state can be examined afterwards.
        engine::RunContext ctx{catalogue};
        ctx.platform = &fake.platform;
        ctx.pacing = &pacing;
        return catalogue.dispatch(key_action(params_text), ctx);
    }
    engine::Catalogue catalogue;
    platform::fake::FakePlatform fake;
    test::RecordedPauses pacing;
};

// Both prefixes stop just before the list of parameter names, which each case appends, for example
// ["key"].
const std::string kKeyNotConfigured =
    "Keyboard action not configured. You must first configure the action in the macro editor to define which key to "
    "press. Available parameters: ";
const std::string kComboNotConfigured =
    "Key combination action not configured. You must first configure the action in the macro editor to define which "
    "combination to press. Available parameters: ";

// The defaults equal those the reader uses for absent parameters, so a case spells out only what
// it changes. The final 1 is the repeat count, which the reader fixes.
kb::KeyboardKeyParameters key_record(std::string key, std::string press = "complete", std::string delay = "none",
                                     std::optional<std::uint32_t> fixed = {}, std::optional<std::uint32_t> min = {},
                                     std::optional<std::uint32_t> max = {}) {
    return {std::move(key), std::move(press), std::move(delay), fixed, min, max, 1};
}

TEST(KeyboardArmReading, TheKeyRecordFollowsTheFirstPresentAndFirstUsableRules) {
    // The rows contrast two rules. Text stops at the first name present, so a pressType of 1 hides
    // "down" and leaves "complete". Counts stop at the first usable value, so -5 is passed over
    // for 30. A float such as 5.0 and the text "5" are not counts, and 4294967297 wraps to 1. The
    // last row shows that crossed bounds survive and repeatCount is ignored.
    const struct {
        const char* params;
        kb::KeyboardKeyParameters record;
    } cases[] = {
        {R"({"capturedKey": "b", "key": "a"})", key_record("b")},
        {R"({"key_identifier": "Tab", "keyIdentifier": "Enter"})", key_record("Enter")},
        {R"({"key": ""})", key_record("")},
        {R"({"key": "a", "pressType": 1, "press_type": "down"})", key_record("a")},
        {R"({"key": "a", "press_type": "down"})", key_record("a", "down")},
        {R"({"key": "a", "delayType": "fixed", "delay_type": "random"})", key_record("a", "complete", "fixed")},
        {R"({"key": "a", "fixedDelay": -5, "fixed_delay": 30})", key_record("a", "complete", "none", 30)},
        {R"({"key": "a", "fixedDelay": 5.0})", key_record("a")},
        {R"({"key": "a", "fixedDelay": "5"})", key_record("a")},
        {R"({"key": "a", "fixedDelay": 4294967297})", key_record("a", "complete", "none", 1)},
        {R"({"key": "a", "min_delay": 300, "maxDelay": 100, "repeatCount": 9})",
         key_record("a", "complete", "none", {}, 300, 100)},
    };
    for (const auto& c : cases) {
        auto r = read_key_parameters(json::parse(c.params));
        ASSERT_TRUE(r) << c.params;
        EXPECT_EQ(*r, c.record) << c.params;
    }
}

TEST(KeyboardArmReading, AKeyThatIsMissingOrNotTextIsNotConfigured) {
    // The second row matters most: a number under the first name fails even though a usable "key"
    // follows. The names in the message come out in alphabetical order because the JSON object
    // keeps its keys sorted.
    const struct {
        const char* params;
        const char* listed;
    } cases[] = {
        {"{}", "[]"},
        {R"({"capturedKey": 65, "key": "a"})", R"(["capturedKey", "key"])"},
        {R"({"key": null})", R"(["key"])"},
        {R"({"pressType": "down"})", R"(["pressType"])"},
    };
    for (const auto& c : cases) {
        auto r = read_key_parameters(json::parse(c.params));
        ASSERT_FALSE(r) << c.params;
        // Comparing the JSON forms checks the kind of error as well as its text.
        EXPECT_EQ(r.error().to_json(), (core::AppError::input_init(kKeyNotConfigured + c.listed)).to_json()) << c.params;
    }
}

TEST(KeyboardArmReading, EveryListNameAddsItsStringsInNameOrder) {
    // Order follows the reader's list of names, not the order in the JSON text. Elements that are
    // not text are dropped, and "x" given under two names appears twice.
    const struct {
        const char* params;
        std::vector<std::string> keys;
    } cases[] = {
        {R"({"keys": ["Control", 5, "C"]})", {"Control", "C"}},
        {R"({"keys": ["V"], "capturedCombination": ["Control"]})", {"Control", "V"}},
        {R"({"keys": ["Shift"], "combination": ["A"]})", {"A", "Shift"}},
        {R"({"key_identifiers": ["x"], "keys": ["x"], "captured_combination": ["Alt"]})", {"Alt", "x", "x"}},
    };
    for (const auto& c : cases) {
        auto r = read_combination_parameters(json::parse(c.params));
        ASSERT_TRUE(r) << c.params;
        EXPECT_EQ(r->keys, c.keys) << c.params;
        EXPECT_EQ(r->press_type, "complete");
        EXPECT_EQ(r->delay_type, "none");
    }
    // A combination written as one text is not split at the plus sign; only arrays are read, so no
    // key is collected.
    auto none = read_combination_parameters(json::parse(R"({"combination": "Control+C"})"));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().to_json(), (core::AppError::input_init(kComboNotConfigured + R"(["combination"])")).to_json());
    // An array is present here, but without any text elements the result is the same failure.
    auto empty = read_combination_parameters(json::parse(R"({"keys": [1, null]})"));
    ASSERT_FALSE(empty);
}

TEST(KeyboardArm, AKeyActionPressesItsKeyOnTheRunsKeyboard) {
    Fixture f;
    auto r = f.run(R"({"key": "key:Enter", "delayType": "fixed", "fixedDelay": 40})");
    ASSERT_TRUE(r) << r.error().to_string();
    // The message names Linux, so this expectation depends on the system the tests are built for.
    EXPECT_EQ(r->message, "Linux key press 'key:Enter' (x1) successful");
    EXPECT_EQ(f.fake.input->entries(), (Steps{"key down 0xff0d", "key up 0xff0d"}));
    // The fixed delay is the only pause and it lands in the recorder, which shows that the wait
    // went through the run's pacing.
    EXPECT_EQ(f.pacing.pauses, (std::vector<std::uint64_t>{40}));
}

TEST(KeyboardArm, InputTypeCombinationChoosesTheCombinationAdapter) {
    // Each row carries both kinds of key, so the journal reveals which adapter ran. In the third
    // row "inputType" is present and wins over "input_type"; in the fourth the capital C prevents
    // a match.
    const struct {
        const char* params;
        bool combination;
    } cases[] = {
        {R"({"inputType": "combination", "keys": ["Control", "key:c"], "key": "a"})", true},
        {R"({"input_type": "combination", "keys": ["Control", "key:c"], "key": "a"})", true},
        {R"({"inputType": "key", "input_type": "combination", "keys": ["Control"], "key": "key:a"})", false},
        {R"({"inputType": "Combination", "keys": ["Control"], "key": "key:a"})", false},
    };
    for (const auto& c : cases) {
        Fixture f;
        auto r = f.run(c.params);
        ASSERT_TRUE(r) << c.params << ": " << r.error().to_string();
        if (c.combination) {
            EXPECT_EQ(r->message, "Linux key combination 'Control + key:c' (x1) successful");
            // Keys are released in the reverse order of pressing, so Control (0xffe3) is down for
            // the whole time that c (0x63) is.
            EXPECT_EQ(f.fake.input->entries(), (Steps{"key down 0xffe3", "key down 0x63", "key up 0x63", "key up 0xffe3"}));
            // No delay is configured, so these two pauses belong to the combination press itself.
            EXPECT_EQ(f.pacing.pauses, (std::vector<std::uint64_t>{10, 20}));
        } else {
            EXPECT_EQ(f.fake.input->entries(), (Steps{"key down 0x61", "key up 0x61"})) << c.params;
        }
    }
}

TEST(KeyboardArm, AnUnsupportedKeyIsTheKeyboardErrorAndSendsNothing) {
    Fixture f;
    // Lower-case "enter" is refused, whereas "Enter" is accepted elsewhere in these tests.
    auto r = f.run(R"({"key": "enter"})");
    ASSERT_FALSE(r);
    EXPECT_EQ(
        r.error().to_json(),
        (core::AppError(core::InputError{core::input_error::Keyboard{"enter", "Unsupported key identifier"}})).to_json());
    EXPECT_TRUE(f.fake.input->entries().empty());
}

TEST(KeyboardArm, AFailingKeyboardLeavesNothingDown) {
    Fixture f;
    // Calls are counted from zero: Control down is 0, c down is 1 and c up is 2.
    f.fake.input->fail_call(2, "the X display \":3\" went away");  // the release of c
    auto r = f.run(R"({"inputType": "combination", "keys": ["Control", "key:c"]})");
    ASSERT_FALSE(r);
    // The error names the key as "c", without the "key:" prefix used in the parameters.
    EXPECT_EQ(
        r.error().to_json(),
        (core::AppError(core::InputError{core::input_error::Keyboard{"c", "the X display \":3\" went away"}})).to_json());
    // Even the key whose release failed must end up released, along with Control.
    EXPECT_TRUE(f.fake.input->keys_down().empty());
}

TEST(KeyboardArm, ParametersAreReadBeforeTheSystemIsExamined) {
    // The arm always passes the build's own system, so the adapters are called directly here to
    // supply others. No pause is expected, so the system's timing will do.
    auto timing = &kb::system_timing();
    platform::fake::FakePlatform fake;
    auto mac = execute_keyboard_key_action_with_os(key_action(R"({"key": "Enter"})"), OperatingSystem::MacOS,
                                                   fake.platform.keyboard.get(), *timing);
    ASSERT_FALSE(mac);
    EXPECT_EQ(mac.error().to_json(),
              (core::AppError(core::SystemError{core::system_error::OsNotSupported{"MacOS"}})).to_json());
    // The system is just as unsupported as before, yet the configuration error is the one
    // returned, which proves the order of the two checks.
    auto unconfigured =
        execute_keyboard_key_action_with_os(key_action("{}"), OperatingSystem::MacOS, fake.platform.keyboard.get(), *timing);
    ASSERT_FALSE(unconfigured);
    EXPECT_EQ(unconfigured.error().to_json(), (core::AppError::input_init(kKeyNotConfigured + "[]")).to_json());
    auto combo = execute_keyboard_combination_action_with_os(key_action(R"({"keys": ["Alt"]})"), OperatingSystem::Unknown,
                                                             fake.platform.keyboard.get(), *timing);
    ASSERT_FALSE(combo);
    EXPECT_EQ(combo.error().to_json(),
              (core::AppError(core::SystemError{core::system_error::OsNotSupported{"Unknown"}})).to_json());
    // One check at the end covers all three calls, since they share the same fake keyboard.
    EXPECT_TRUE(fake.input->entries().empty());
}

TEST(KeyboardArm, WithoutAKeyboardTheInputLibraryIsNotThere) {
    Fixture f;
    // The platform itself stays in the context; only its keyboard is gone, so the arm passes a
    // null keyboard on.
    f.fake.platform.keyboard.reset();
    auto r = f.run(R"({"key": "Enter"})");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_json(), (kb::no_keyboard_error()).to_json());
}


// A down holds across the actions of a run, and the run's end lets go of it.
TEST(KeyboardArm, WhatARunStillHoldsWhenItEndsIsReleased) {
    Fixture f;
    // The first two actions press without releasing, and the third is a complete press. Shift,
    // Control and v should therefore stay down afterwards, but x should not.
    std::vector<engine::MacroAction> actions = {
        key_action(R"({"key": "Shift", "pressType": "down"})"),
        key_action(R"({"inputType": "combination", "keys": ["Control", "key:v"], "pressType": "down"})"),
        key_action(R"({"key": "key:x"})"),
    };
    std::set<platform::KeySym> held_during;
    // The Sound arm is used as a probe that copies the held keys in mid-run. Looking after the run
    // would be too late, because by then everything has been released.
    f.catalogue.attach(engine::Arm::Sound, [&](const engine::MacroAction&, engine::RunContext&) -> engine::ActionResult {
        held_during = f.fake.input->keys_down();
        return core::CommandResponse::make_success(core::ActionType::Sound, "looked");
    });
    engine::MacroAction look;
    look.id = "look";
    look.action_type = "play_sound_category";
    look.parameters = json::object();
    // The probe has to come last so that it sees the effect of all three key actions.
    actions.push_back(look);
    // The list is run as a whole because a single dispatch would not include the release at the
    // end of a run.
    auto r = engine::execute_macro_actions(actions, {f.catalogue, &f.fake.platform, &f.pacing});
    ASSERT_TRUE(r) << r.error().to_string();
    // These are Shift (0xffe1), Control (0xffe3) and v (0x76).
    EXPECT_EQ(held_during, (std::set<platform::KeySym>{0xffe1, 0xffe3, 0x76}));
    EXPECT_TRUE(f.fake.input->keys_down().empty());
}

}  // namespace
}  // namespace velto::actions::input
