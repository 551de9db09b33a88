/*
 * Checks how a text action becomes key presses, at three depths. Two tests feed JSON to
 * text_parameters_from and look at the record or the error it returns. One calls
 * execute_keyboard_text_action_with_os with a system of its own choosing and devices taken from a
 * fake platform. The last two go the whole way through a catalogue filled by attach_action_arms,
 * and one of them compares the clipboard, pauses and key events that the fakes recorded.
 */
#include "actions/input/text_arm.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "actions/arms.hpp"
#include "engine/action.hpp"
#include "engine/context.hpp"
#include "platform/fake/fake_platform.hpp"
#include "recorded_pauses.hpp"

namespace velto::actions::input {
namespace {

using core::os_detection::OperatingSystem;
using nlohmann::json;

// Must equal the format string in text_parameters_from up to its placeholder, the space after the
// colon included: the tests cut this many characters off the message and expect the key list to
// start right there.
const std::string kNotConfigured =
    "Text action not configured. You must first configure the action in the macro editor to define which text to "
    "input. Available parameters: ";

// The defaults are the record for parameters that hold nothing but a text, so a case names just
// the fields that differ.
struct Expect {
    std::string speed_type = "instant";
    std::optional<std::string> speed_level{};
    std::optional<std::uint32_t> custom_delay{}, min_delay{}, max_delay{};
    bool clear_before = false, press_enter = false;
};

TEST(TextParameters, EachFieldTakesTheFirstValueOfTheRightKind) {
    // 4294967297 is 2^32 + 1, so keeping the low 32 bits leaves 1. A minDelay of 0 is a value, not
    // an absence. An empty text is accepted. clear_before false does not hide clearBefore true,
    // since a flag is set when either key is true.
    const struct {
        const char* parameters;
        Expect expect;
    } cases[] = {
        {R"({"text": ""})", {}},
        {R"({"text": "a", "speed_type": 3, "speedType": "human"})", {.speed_type = "human"}},
        {R"({"text": "a", "speed_type": "linear", "speedType": "human"})", {.speed_type = "linear"}},
        {R"({"text": "a", "speedLevel": "fast"})", {.speed_level = "fast"}},
        {R"({"text": "a", "custom_delay": -5, "customDelay": 30})", {.custom_delay = 30}},
        {R"({"text": "a", "custom_delay": 5.0})", {}},
        {R"({"text": "a", "custom_delay": "5", "customDelay": 6.5})", {}},
        {R"({"text": "a", "min_delay": 4294967297, "maxDelay": 7})", {.min_delay = 1, .max_delay = 7}},
        {R"({"text": "a", "minDelay": 0, "max_delay": null, "maxDelay": 9})", {.min_delay = 0, .max_delay = 9}},
        {R"({"text": "a", "clear_before": false, "clearBefore": true})", {.clear_before = true}},
        {R"({"text": "a", "clear_before": "true"})", {}},
        {R"({"text": "a", "pressEnter": true})", {.press_enter = true}},
        {R"({"text": "a", "press_enter": 1})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters);
        // Parsing stores 30 as an unsigned number and -5 as a signed one, so first_count takes the
        // former in its unsigned branch and turns the latter away in its signed one.
        auto record = text_parameters_from(json::parse(c.parameters));
        ASSERT_TRUE(record.has_value()) << record.error().to_string();
        EXPECT_EQ(record->speed_type, c.expect.speed_type);
        EXPECT_EQ(record->speed_level, c.expect.speed_level);
        EXPECT_EQ(record->custom_delay, c.expect.custom_delay);
        EXPECT_EQ(record->min_delay, c.expect.min_delay);
        EXPECT_EQ(record->max_delay, c.expect.max_delay);
        EXPECT_EQ(record->clear_before, c.expect.clear_before);
        EXPECT_EQ(record->press_enter, c.expect.press_enter);
        EXPECT_EQ(record->repeat_count, 1u);
    }
}

TEST(TextParameters, TextMissingOrNotAStringListsTheParameters) {
    const struct {
        const char* parameters;
        std::vector<std::string> names;
    } cases[] = {
        {R"({})", {}},
        {R"({"text": 5})", {"text"}},
        {R"({"text": null, "speed_type": "human"})", {"text", "speed_type"}},
        {R"({"Text": "a"})", {"Text"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters);
        auto record = text_parameters_from(json::parse(c.parameters));
        ASSERT_FALSE(record.has_value());
        // std::get throws if the error is not a SystemError, while get_if gives null for another
        // kind of system error, which the next assertion catches.
        const auto* input_init =
            std::get_if<core::system_error::InputInit>(&std::get<core::SystemError>(record.error().value()));
        ASSERT_NE(input_init, nullptr);
        ASSERT_TRUE(input_init->details.starts_with(kNotConfigured)) << input_init->details;
        std::string list = input_init->details.substr(kNotConfigured.size());
        ASSERT_TRUE(list.starts_with("[") && list.ends_with("]")) << list;
        // The quotes belong to the search, so a name cannot match inside a longer one. The order
        // of the names is left open.
        for (const auto& name : c.names) EXPECT_NE(list.find("\"" + name + "\""), std::string::npos) << list;
        // Names are joined by commas, so two names give one comma. The empty list needs its own
        // branch because size() - 1 would wrap around at zero.
        std::size_t commas = std::count(list.begin(), list.end(), ',');
        EXPECT_EQ(commas, c.names.empty() ? 0 : c.names.size() - 1);
    }
    EXPECT_EQ(text_parameters_from(json::object()).error().to_json(),
              core::AppError::input_init(kNotConfigured + "[]").to_json());
}

// The unconfigured action on MacOS breaks both rules at once; getting the parameter error there
// shows which check runs first.
TEST(TextAdapter, ParametersAreReadBeforeTheSystemIsChecked) {
    platform::fake::FakePlatform fake;
    velto::input::text::TextDevices devices{
        fake.platform.keyboard.get(), fake.platform.clipboard.get(), [](std::uint32_t) {}, {}};
    engine::MacroAction configured{.id = "t", .action_type = "text_category", .parameters = json{{"text", "hi"}}};
    engine::MacroAction unconfigured{.id = "u", .action_type = "text_category", .parameters = json::object()};

    EXPECT_EQ(execute_keyboard_text_action_with_os(configured, OperatingSystem::MacOS, devices).error().to_json(),
              core::AppError(core::SystemError{core::system_error::OsNotSupported{"MacOS"}}).to_json());
    EXPECT_EQ(execute_keyboard_text_action_with_os(configured, OperatingSystem::Unknown, devices).error().to_json(),
              core::AppError(core::SystemError{core::system_error::OsNotSupported{"Unknown"}}).to_json());
    EXPECT_EQ(execute_keyboard_text_action_with_os(unconfigured, OperatingSystem::MacOS, devices).error().to_json(),
              core::AppError::input_init(kNotConfigured + "[]").to_json());
    // Has to stand before the Windows call below, which gets past both checks and goes on to type
    // on the same fake.
    EXPECT_TRUE(fake.input->entries().empty());
    EXPECT_TRUE(execute_keyboard_text_action_with_os(configured, OperatingSystem::Windows, devices).has_value());
}

TEST(TextArm, ATextActionTypesThroughTheRunsPlatform) {
    engine::Catalogue catalogue;
    attach_action_arms(catalogue);
    platform::fake::FakePlatform fake;
    test::RecordedPauses pacing;
    // The pacing object stands in for the run's clock: text_arm routes its sleeps to
    // context.clock(), so the pauses are recorded here instead of waited out.
    engine::RunContext context{.catalogue = catalogue, .platform = &fake.platform, .pacing = &pacing};
    engine::MacroAction action{
        .id = "t",
        .action_type = "text_category",
        .parameters = json{{"text", "né"}, {"speedType", "linear"}, {"customDelay", 12}, {"pressEnter", true}}};

    auto result = catalogue.dispatch(action, context);
    ASSERT_TRUE(result.has_value()) << result.error().to_string();
    // The arm passes kBuildOs, so the system named in the message is the one the test was built
    // for.
    EXPECT_EQ(result->message, "Text input executed successfully on Linux");
    // The text is pasted character by character: "é" takes two bytes in UTF-8 but is one clipboard
    // entry.
    EXPECT_EQ(fake.clipboard().history(), (std::vector<std::string>{"n", "é"}));
    // Two pauses per character, the second being the customDelay of 12.
    EXPECT_EQ(pacing.pauses, (std::vector<std::uint64_t>{5, 12, 5, 12}));
    // The same four events come twice, once per character: the second key is pressed and released
    // while the first is held. The last pair comes from pressEnter, and the four recorded pauses
    // leave none for it.
    EXPECT_EQ(
        fake.input->entries(),
        (std::vector<std::string>{"key down 0xffe3", "key down 0x76", "key up 0x76", "key up 0xffe3", "key down 0xffe3",
                                  "key down 0x76", "key up 0x76", "key up 0xffe3", "key down 0xff0d", "key up 0xff0d"}));
}

// The parameters are valid and the build's system is supported, so the error can come just from
// the missing keyboard: with a null platform, text_arm leaves the device pointers unset.
TEST(TextArm, WithoutAPlatformTheActionFailsClearly) {
    engine::Catalogue catalogue;
    attach_action_arms(catalogue);
    engine::RunContext context{.catalogue = catalogue};
    engine::MacroAction action{.id = "t", .action_type = "text_category", .parameters = json{{"text", "a"}}};
    EXPECT_EQ(catalogue.dispatch(action, context).error().to_json(),
              core::AppError::input_init("No keyboard input on this desktop").to_json());
}

}  // namespace
}  // namespace velto::actions::input
