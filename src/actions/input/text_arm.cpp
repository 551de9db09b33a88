/*
 * Turns a text action's JSON into a typed record and hands it to the text input code.
 * attach_text_arm registers text_arm in the catalogue; on dispatch, text_arm gathers keyboard,
 * clipboard and sleep function from the run's context and calls
 * execute_keyboard_text_action_with_os. That logs the raw parameters, has text_parameters_from
 * build the record, checks the system and then types. A failure at any step comes back as an error
 * value.
 */
#include "actions/input/text_arm.hpp"

#include <fmt/format.h>

#include <string_view>

#include "core/logging.hpp"
#include "engine/action.hpp"
#include "engine/context.hpp"
#include "engine/params.hpp"
#include "platform/platform.hpp"

namespace velto::actions::input {

namespace text = velto::input::text;

namespace {

// The first of the two keys holding a string.
std::optional<std::string> first_text(const nlohmann::json& map, std::string_view a, std::string_view b) {
    // A key that is present with another kind of value does not end the search: {"speed_type": 3,
    // "speedType": "human"} gives "human".
    for (auto key : {a, b}) {
        auto it = map.find(key);
        if (it != map.end() && it->is_string()) return it->get<std::string>();
    }
    return std::nullopt;
}

// The first of the two keys holding a non-negative integer, cut to its low 32 bits. Text,
// floating-point numbers (5.0 included) and negative numbers pass on to the next key.
std::optional<std::uint32_t> first_count(const nlohmann::json& map, std::string_view a, std::string_view b) {
    for (auto key : {a, b}) {
        auto it = map.find(key);
        if (it == map.end()) continue;
        // Both branches are needed: parsed JSON stores non-negative integers as unsigned, while a
        // value built from a C++ int, such as 12, is signed. is_number_integer is true for
        // unsigned values too, so this test comes first; otherwise a value above the int64 range
        // would read as negative and be passed over.
        if (it->is_number_unsigned()) return static_cast<std::uint32_t>(it->get<std::uint64_t>());
        if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
            return static_cast<std::uint32_t>(it->get<std::int64_t>());
        }
    }
    return std::nullopt;
}

// Unlike the two functions above, a usable first key does not settle the result: false under a
// lets true under b win. Numbers and strings such as 1 or "true" count as not set.
bool either_true(const nlohmann::json& map, std::string_view a, std::string_view b) {
    for (auto key : {a, b}) {
        auto it = map.find(key);
        if (it != map.end() && it->is_boolean() && it->get<bool>()) return true;
    }
    return false;
}

}  // namespace

std::expected<text::KeyboardTextParameters, core::AppError> text_parameters_from(const nlohmann::json& parameters) {
    static const nlohmann::json kEmpty = nlohmann::json::object();
    // Anything but an object is read as an object without keys, so null parameters end in the
    // error below with an empty list. Both choices are const lvalues, so map refers to one of them
    // without a copy, and kEmpty has to outlive this statement.
    const nlohmann::json& map = parameters.is_object() ? parameters : kEmpty;
    auto value = map.find("text");
    if (value == map.end() || !value->is_string()) {
        return std::unexpected(core::AppError::input_init(fmt::format(
            "Text action not configured. You must first configure the action in the macro editor to define which text "
            "to input. Available parameters: {}",
            engine::parameter_key_list(map))));
    }
    text::KeyboardTextParameters record;
    record.text = value->get<std::string>();
    // The string is not checked against known speeds here; whatever it holds is passed on.
    record.speed_type = first_text(map, "speed_type", "speedType").value_or("instant");
    record.speed_level = first_text(map, "speed_level", "speedLevel");
    record.custom_delay = first_count(map, "custom_delay", "customDelay");
    record.min_delay = first_count(map, "min_delay", "minDelay");
    record.max_delay = first_count(map, "max_delay", "maxDelay");
    // Fixed, not read from the map: a repeat count in the parameters has no effect here.
    record.repeat_count = 1;
    record.clear_before = either_true(map, "clear_before", "clearBefore");
    record.press_enter = either_true(map, "press_enter", "pressEnter");
    return record;
}

engine::ActionResult execute_keyboard_text_action_with_os(const engine::MacroAction& action,
                                                          core::os_detection::OperatingSystem os,
                                                          const text::TextDevices& devices) {
    using core::os_detection::OperatingSystem;
    core::Logger::log(core::LogCategory::System, fmt::format("Converting text parameters: {}", action.parameters.dump()));
    auto record = text_parameters_from(action.parameters);
    if (!record) return std::unexpected(record.error());
    if (os != OperatingSystem::Windows && os != OperatingSystem::Linux) {
        return std::unexpected(
            core::AppError(core::SystemError{core::system_error::OsNotSupported{std::string(to_string(os))}}));
    }
    return text::execute_text_input(std::move(*record), devices);
}

engine::ActionResult text_arm(const engine::MacroAction& action, engine::RunContext& context) {
    // The pointers are borrowed from the platform and the sleep function refers to context, so
    // devices must not be used after this call returns.
    text::TextDevices devices;
    if (context.platform != nullptr) {
        devices.keyboard = context.platform->keyboard.get();
        devices.clipboard = context.platform->clipboard.get();
    }
    // The run's clock: tests and the benchmark see the pauses without waiting them out.
    devices.sleep = [&context](std::uint32_t ms) { context.clock().pause(ms); };
    return execute_keyboard_text_action_with_os(action, core::os_detection::kBuildOs, devices);
}

void attach_text_arm(engine::Catalogue& catalogue) { catalogue.attach(engine::Arm::Text, text_arm); }

}  // namespace velto::actions::input
