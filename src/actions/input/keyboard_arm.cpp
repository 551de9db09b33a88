/*
 * Reads a keyboard action's JSON parameters into a record and has the keyboard library press what
 * it describes. keyboard_arm chooses between a combination and a single key, then calls the
 * matching adapter with the build's operating system, the run's keyboard and a timing object tied
 * to the run's clock. The adapter stops at the first failure, either unusable parameters or an
 * unsupported system, so the press call is reached only with a complete record. Its result goes
 * back to the caller unchanged.
 */
#include "actions/input/keyboard_arm.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <optional>
#include <random>
#include <string_view>

#include "core/logging.hpp"
#include "engine/context.hpp"
#include "engine/params.hpp"
#include "platform/platform.hpp"

namespace velto::actions::input {

namespace kb = velto::input::keyboard;
using core::os_detection::kBuildOs;
using core::os_detection::OperatingSystem;
using core::os_detection::to_string;

namespace {

using namespace std::string_view_literals;

// Null means the key is absent or the parameters are not an object; a key holding JSON null is
// still found. The pointer refers into the parameters, so it must not outlive them.
const nlohmann::json* find(const nlohmann::json& parameters, std::string_view key) {
    if (!parameters.is_object()) return nullptr;
    auto it = parameters.find(key);
    return it == parameters.end() ? nullptr : &*it;
}

// The first of the keys holding a non-negative integer, its low 32 bits (first usable).
std::optional<std::uint32_t> first_count(const nlohmann::json& parameters, std::string_view a, std::string_view b) {
    // An unusable value does not end the search: {"fixedDelay": -5, "fixed_delay": 30} gives 30.
    for (auto key : {a, b}) {
        const nlohmann::json* v = find(parameters, key);
        if (v == nullptr) continue;
        // The unsigned kind is tested first because is_number_integer is true for it too, and a
        // huge value read as signed could look negative. The cast wraps: 4294967297 is 2^32 + 1
        // and becomes 1.
        if (v->is_number_unsigned()) return static_cast<std::uint32_t>(v->get<std::uint64_t>());
        if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint32_t>(v->get<std::int64_t>());
    }
    return std::nullopt;
}

// press_type, delay_type and the three delays, the same for both records.
template <typename Record>
void read_common(const nlohmann::json& parameters, Record& record) {
    // For text, a first name of the wrong kind still hides the second: {"pressType": 1,
    // "press_type": "down"} gives "complete". The delays below do fall through to the second name.
    record.press_type = engine::get_string_param(parameters, "pressType", "press_type").value_or("complete");
    record.delay_type = engine::get_string_param(parameters, "delayType", "delay_type").value_or("none");
    record.fixed_delay = first_count(parameters, "fixedDelay", "fixed_delay");
    record.min_delay = first_count(parameters, "minDelay", "min_delay");
    // The bounds are not compared here, so a minimum of 300 with a maximum of 100 is passed on as
    // it stands.
    record.max_delay = first_count(parameters, "maxDelay", "max_delay");
    // A "repeatCount" among the parameters has no effect on the record.
    record.repeat_count = 1;
}

bool supported(OperatingSystem os) { return os == OperatingSystem::Windows || os == OperatingSystem::Linux; }

core::AppError os_not_supported(OperatingSystem os) {
    return core::SystemError{core::system_error::OsNotSupported{std::string(to_string(os))}};
}

// Holds on the run's clock (a test's or the benchmark's, when it brings one).
class PacingTiming final : public kb::Timing {
public:
    // Keeps only a reference, so the pacing must outlive this object.
    explicit PacingTiming(engine::Pacing& pacing) : pacing_(pacing) {}
    void sleep_ms(std::uint32_t ms) override {
        // A zero wait never reaches the clock, so it leaves no pause in a recorded run.
        if (ms > 0) pacing_.pause(ms);
    }
    // Random draws still come from the system, so a test's clock controls the waiting but not the
    // lengths drawn.
    std::uint32_t uniform(std::uint32_t a, std::uint32_t b) override { return kb::system_timing().uniform(a, b); }

private:
    engine::Pacing& pacing_;
};

}  // namespace

std::expected<kb::KeyboardKeyParameters, core::AppError> read_key_parameters(const nlohmann::json& parameters) {
    static constexpr std::array kKeys = {"capturedKey"sv, "captured_key"sv, "key"sv, "keyIdentifier"sv, "key_identifier"sv};
    const nlohmann::json* key = nullptr;
    for (auto name : kKeys) {
        // Presence alone ends the search. {"capturedKey": 65, "key": "a"} stops at 65 and then
        // fails below, without trying "a".
        if ((key = find(parameters, name)) != nullptr) break;
    }
    // Empty text passes this check and becomes an empty key in the record; JSON null does not
    // pass.
    if (key == nullptr || !key->is_string()) {
        return std::unexpected(core::AppError::input_init(fmt::format(
            "Keyboard action not configured. You must first configure the action in the macro editor to define which "
            "key to press. Available parameters: {}",
            engine::parameter_key_list(parameters))));
    }
    kb::KeyboardKeyParameters record;
    record.key = key->get<std::string>();
    read_common(parameters, record);
    return record;
}

std::expected<kb::KeyboardCombinationParameters, core::AppError> read_combination_parameters(
    const nlohmann::json& parameters) {
    static constexpr std::array kKeys = {"capturedCombination"sv, "captured_combination"sv, "combination"sv, "keys"sv,
                                         "key_identifiers"sv};
    kb::KeyboardCombinationParameters record;
    // There is no break: every array found adds to the same list, in the order of kKeys and with
    // duplicates kept. {"keys": ["V"], "capturedCombination": ["Control"]} gives Control, then V.
    for (auto name : kKeys) {
        const nlohmann::json* list = find(parameters, name);
        if (list == nullptr || !list->is_array()) continue;
        for (auto& k : engine::get_string_list_param(*list)) record.keys.push_back(std::move(k));
    }
    // This also catches arrays without any text in them, such as [1, null].
    if (record.keys.empty()) {
        return std::unexpected(core::AppError::input_init(fmt::format(
            "Key combination action not configured. You must first configure the action in the macro editor to define "
            "which combination to press. Available parameters: {}",
            engine::parameter_key_list(parameters))));
    }
    read_common(parameters, record);
    return record;
}

bool is_combination(const nlohmann::json& parameters) {
    // An absent value compares unequal to the text, so the single key is the default. The
    // comparison is case-sensitive.
    return engine::get_string_param(parameters, "inputType", "input_type") == "combination";
}

engine::ActionResult execute_keyboard_key_action_with_os(const engine::MacroAction& action, OperatingSystem os,
                                                         platform::Keyboard* keyboard, kb::Timing& timing) {
    auto record = read_key_parameters(action.parameters);
    if (!record) return std::unexpected(record.error());
    if (!supported(os)) return std::unexpected(os_not_supported(os));
    core::Logger::log(core::LogCategory::System, fmt::format("Executing keyboard key action on {}", to_string(os)));
    return kb::execute_key_press(*record, keyboard, timing);
}

engine::ActionResult execute_keyboard_combination_action_with_os(const engine::MacroAction& action, OperatingSystem os,
                                                                 platform::Keyboard* keyboard, kb::Timing& timing) {
    auto record = read_combination_parameters(action.parameters);
    if (!record) return std::unexpected(record.error());
    if (!supported(os)) return std::unexpected(os_not_supported(os));
    return kb::execute_key_combination_press(*record, keyboard, timing);
}

engine::ActionResult keyboard_arm(const engine::MacroAction& action, engine::RunContext& context) {
    // A missing platform or keyboard is not rejected here; the null pointer travels on, so
    // configuration errors are still reported first.
    platform::Keyboard* keyboard = context.platform != nullptr ? context.platform->keyboard.get() : nullptr;
    // The adapters take this by reference, so it has to live until their call returns.
    PacingTiming timing(context.clock());
    if (is_combination(action.parameters)) {
        return execute_keyboard_combination_action_with_os(action, kBuildOs, keyboard, timing);
    }
    return execute_keyboard_key_action_with_os(action, kBuildOs, keyboard, timing);
}

void attach_keyboard_arm(engine::Catalogue& catalogue) { catalogue.attach(engine::Arm::Keyboard, keyboard_arm); }

}  // namespace velto::actions::input
