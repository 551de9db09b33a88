/*
 * Decides whether a condition node of a macro graph holds. run_check hands the node's type to
 * `single`, which picks one compare function; the three grouped types first read "mode" and then
 * call `single` again with a concrete type. Most compare functions read the node's parameters with
 * a fallback for missing values, ask the runtime or the platform for the current state, and answer
 * through `holds` or `fails`. A condition that is not met is therefore an error result, not a
 * success carrying false. Nodes are never changed, and nothing is kept between calls.
 */
#include "graph/checks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include <cmath>
#include <ctime>
#include <filesystem>

#include "core/text.hpp"
#include "graph/checks_internal.hpp"
#include "input/keyboard/held_keys.hpp"
#include "platform/audio.hpp"
#include "platform/input.hpp"
#include "platform/platform.hpp"

namespace velto::graph {

namespace checks {

// Every met condition is filed under SystemActions, whatever was compared.
ActionResult holds(std::string message) {
    return core::CommandResponse::make_success(core::ActionType::SystemActions, std::move(message));
}
// The answer for a condition that is not met. An audio state that cannot be read goes through
// audio_error instead, so the two carry different errors.
ActionResult fails(std::string message) { return std::unexpected(core::AppError::input_init(std::move(message))); }

// Only a JSON integer counts: 50 gives 50, while 50.0, "50" or null give the fallback.
std::int64_t integer_parameter(const nlohmann::json& params, std::string_view key, std::int64_t fallback) {
    if (!params.is_object()) return fallback;
    auto it = params.find(key);
    if (it == params.end() || !it->is_number_integer()) return fallback;
    // Integers above INT64_MAX are held as unsigned and would turn negative in the conversion
    // below, so 9223372036854775808 gives the fallback.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return fallback;
    return it->get<std::int64_t>();
}

std::int32_t integer32_parameter(const nlohmann::json& params, std::string_view key, std::int32_t fallback) {
    // Keeps the low 32 bits instead of clamping: 4294967297 becomes 1 and 4294967295 becomes -1.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(integer_parameter(params, key, fallback))));
}

// Only JSON true and false count; 1 or "true" give the fallback.
bool flag_parameter(const nlohmann::json& params, std::string_view key, bool fallback) {
    if (!params.is_object()) return fallback;
    auto it = params.find(key);
    return it != params.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

bool same_name_ascii_case(std::string_view a, std::string_view b) {
    // Equal lengths also keep `b[i]` in range in the loop below.
    if (a.size() != b.size()) return false;
    // Folds A to Z by hand, so the result does not depend on the locale. Other bytes must match
    // exactly: "Editor" equals "EDITOR", but an accented capital does not equal its small letter.
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

}  // namespace checks

namespace {

using checks::fails;
using checks::holds;
using checks::integer_parameter;
using engine::ActionResult;

ActionResult compare_variable(const GraphNode& node, const GraphRuntime& runtime) {
    const nlohmann::json& p = node.parameters;
    const std::string scope = text_parameter(p, "scope", "local");
    const std::string name = text_parameter(p, "variableId");
    const std::string op = text_parameter(p, "operator", "equals");
    const std::string expected = text_parameter(p, "value");
    // A variable that cannot be resolved is compared as empty text and does not end the check with
    // an error of its own.
    const std::string current = runtime.resolve_variable(scope, name).value_or("");
    if (compare_values(current, op, expected))
        return holds(fmt::format("Variable comparison succeeded (current: {}, expected: {} {})", current, op, expected));
    return fails(
        fmt::format("La comparaison de variable a échoué (valeur actuelle: {}, attendu: {} {})", current, op, expected));
}

ActionResult compare_key_pressed(const GraphNode& node, platform::Platform* platform) {
    const std::string combination = text_parameter(node.parameters, "combination");
    const auto not_held = [&] {
        return fails(fmt::format("La combinaison de touches '{}' n'est pas actuellement maintenue", combination));
    };
    // Has to come before the platform is dereferenced. A missing combination or platform gets the
    // same answer as keys that are not held.
    if (combination.empty() || platform == nullptr) return not_held();
    if (input::keyboard::is_key_combination_pressed(*platform, combination))
        return holds(fmt::format("Key combination comparison succeeded ({})", combination));
    return not_held();
}

core::AppError audio_error(std::string_view command, std::string reason) {
    return core::AppError(core::SystemError{core::system_error::CommandExecution{std::string(command), std::move(reason)}});
}

ActionResult compare_system_volume(const GraphNode& node, platform::Platform* platform) {
    const std::string op = text_parameter(node.parameters, "operator", "equals");
    // compare_values takes text, so both sides are written as plain decimal integers. A value
    // stored as the string "50" is not a JSON integer and becomes "0".
    const std::string expected = std::to_string(integer_parameter(node.parameters, "value", 0));
    platform::Audio* audio = platform != nullptr ? platform->audio.get() : nullptr;
    if (audio == nullptr) return std::unexpected(audio_error("get_volume_native", std::string(platform::kNoEndpoint)));
    auto fraction = audio->volume();
    if (!fraction) return std::unexpected(audio_error("get_volume_native", fraction.error()));
    const double percent = std::round(*fraction * 100.0);
    // A fraction of 0.256 rounds to 26 and 1.3 is cut to 100. Negative values and NaN fail the
    // `percent > 0` test and give 0, which has to be settled before the cast, because converting
    // NaN to int is undefined.
    const std::string current = std::to_string(percent > 0 ? static_cast<int>(std::min(percent, 100.0)) : 0);
    if (compare_values(current, op, expected))
        return holds(
            fmt::format("System volume comparison succeeded (current: {}, expected: {} {})", current, op, expected));
    return fails(fmt::format("La comparaison du volume système a échoué (valeur actuelle: {}, attendu: {} {})", current, op,
                             expected));
}

ActionResult compare_audio_muted(platform::Platform* platform) {
    platform::Audio* audio = platform != nullptr ? platform->audio.get() : nullptr;
    // No endpoint and a failed reading are reported as audio errors; only a state that was read
    // and is not muted counts as an unmet condition.
    if (audio == nullptr) return std::unexpected(audio_error("get_mute_native", std::string(platform::kNoEndpoint)));
    auto muted = audio->muted();
    if (!muted) return std::unexpected(audio_error("get_mute_native", muted.error()));
    if (*muted) return holds("Audio muted comparison succeeded");
    return fails("Le son n'est pas actuellement coupé");
}

ActionResult compare_datetime(const GraphNode& node) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Writes into the caller's own struct, where plain localtime would share one buffer between
    // threads.
    localtime_r(&now, &local);
    bool result = false;
    if (text_parameter(node.parameters, "mode") == "weekday") {
        // tm_wday counts from Sunday as 0. Wednesday, 3, becomes (3 + 6) % 7 = 2 and Sunday
        // becomes 6; subtracting 1 instead would take Sunday to -1.
        const auto today = static_cast<std::uint32_t>((local.tm_wday + 6) % 7);  // 0 Monday
        // Without an array of days the check fails. Entries that are not integers, or are
        // negative, are skipped: [0, -1, "2"] matches on Monday only.
        auto days = node.parameters.find("days");
        if (days != node.parameters.end() && days->is_array())
            for (const auto& d : *days)
                if (d.is_number_integer() && (d.is_number_unsigned() || d.get<std::int64_t>() >= 0) &&
                    static_cast<std::uint32_t>(d.get<std::uint64_t>()) == today)
                    result = true;
    } else {
        // Any mode but "weekday" compares the local hour, 0 to 23 without a leading zero, so nine
        // in the morning is "9". A missing value stands for midnight.
        result = compare_values(std::to_string(local.tm_hour), text_parameter(node.parameters, "operator", "equals"),
                                std::to_string(integer_parameter(node.parameters, "value", 0)));
    }
    if (result) return holds("Date/time comparison succeeded");
    return fails("La comparaison de date/heure a échoué");
}

ActionResult compare_clipboard(const GraphNode& node, platform::Platform* platform) {
    const std::string mode = text_parameter(node.parameters, "mode", "notEmpty");
    const std::string op = text_parameter(node.parameters, "operator", "contains");
    const std::string expected = text_parameter(node.parameters, "value");
    // Stays empty when there is no clipboard or the read fails, so "notEmpty" then fails and the
    // other modes compare empty text.
    std::string text;
    if (platform != nullptr && platform->clipboard != nullptr)
        if (auto t = platform->clipboard->text()) text = std::move(*t);
    // Only "notEmpty" trims, so a clipboard of blanks and line breaks counts as empty there, while
    // the comparisons see the text as it is.
    const bool result =
        mode == "notEmpty" ? !core::trim_unicode_whitespace(text).empty() : compare_values(text, op, expected);
    if (result) return holds("Clipboard comparison succeeded");
    return fails("La comparaison du presse-papiers a échoué");
}

ActionResult compare_file_exists(const GraphNode& node) {
    const std::string path = text_parameter(node.parameters, "path");
    std::error_code ec;
    // The error_code form keeps `exists` from throwing; a path whose state cannot be determined is
    // answered as not existing. Folders count as well as files.
    if (!path.empty() && std::filesystem::exists(std::filesystem::path(path), ec) && !ec)
        return holds(fmt::format("File exists comparison succeeded ({})", path));
    return fails(fmt::format("Le fichier ou dossier '{}' n'existe pas", path));
}

// "mode" when it is a JSON string, else the grouped kind's default.
std::string mode_of(const GraphNode& node) { return text_parameter(node.parameters, "mode"); }

// Declared ahead because the grouped functions and `single` call each other.
ActionResult single(std::string_view type, const GraphNode& node, const GraphRuntime& runtime, const CheckEnv& env);

// The recursion is one step deep: each branch names a concrete type, never a grouped one. A
// missing or unknown mode means the volume check.
ActionResult grouped_system(const GraphNode& node, const GraphRuntime& runtime, const CheckEnv& env) {
    const std::string mode = mode_of(node);
    if (mode == "muted") return single("compare_audio_muted", node, runtime, env);
    if (mode == "battery") return single("compare_battery", with_remapped_submode(node, "batteryMode"), runtime, env);
    // "mode" already holds the group's choice, yet compare_datetime reads its own choice from the
    // same key, hence the remapped copy. Without "datetimeMode" it stays "datetime", which is not
    // "weekday", so the hour is compared.
    if (mode == "datetime") return single("compare_datetime", with_remapped_submode(node, "datetimeMode"), runtime, env);
    if (mode == "internet") return single("compare_internet_connected", node, runtime, env);
    if (mode == "clipboard") return single("compare_clipboard", with_remapped_submode(node, "clipboardMode"), runtime, env);
    if (mode == "file") return single("compare_file_exists", node, runtime, env);
    return single("compare_system_volume", node, runtime, env);
}

ActionResult grouped_window(const GraphNode& node, const GraphRuntime& runtime, const CheckEnv& env) {
    const std::string mode = mode_of(node);
    if (mode == "exists") return single("compare_window_exists", node, runtime, env);
    if (mode == "process") return single("compare_process_running", node, runtime, env);
    return single("compare_window_active", node, runtime, env);
}

ActionResult grouped_screen(const GraphNode& node, const GraphRuntime& runtime, const CheckEnv& env) {
    const std::string mode = mode_of(node);
    if (mode == "pixel") return single("compare_pixel_color", node, runtime, env);
    if (mode == "image") return single("compare_image_present", node, runtime, env);
    return single("compare_mouse_position", node, runtime, env);
}

// The type is an argument of its own because a grouped call passes a concrete type while
// `node.type` still names the group.
ActionResult single(std::string_view type, const GraphNode& node, const GraphRuntime& runtime, const CheckEnv& env) {
    platform::Platform* platform = env.platform;
    if (type == "compare_variable") return compare_variable(node, runtime);
    if (type == "compare_key_pressed") return compare_key_pressed(node, platform);
    if (type == "compare_system") return grouped_system(node, runtime, env);
    if (type == "compare_window_app") return grouped_window(node, runtime, env);
    if (type == "compare_screen_detection") return grouped_screen(node, runtime, env);
    if (type == "compare_system_volume") return compare_system_volume(node, platform);
    if (type == "compare_audio_muted") return compare_audio_muted(platform);
    if (type == "compare_datetime") return compare_datetime(node);
    if (type == "compare_clipboard") return compare_clipboard(node, platform);
    if (type == "compare_file_exists") return compare_file_exists(node);
    if (type == "compare_battery") return checks::compare_battery(node, platform);
    if (type == "compare_internet_connected") return checks::compare_internet_connected(env.database);
    if (type == "compare_mouse_position") return checks::compare_mouse_position(node, platform);
    if (type == "compare_pixel_color") return checks::compare_pixel_color(node, platform);
    if (type == "compare_window_active") return checks::compare_window_active(node, platform);
    if (type == "compare_window_exists") return checks::compare_window_exists(node, platform);
    if (type == "compare_process_running") return checks::compare_process_running(node, platform);
    if (type == "compare_image_present") return checks::compare_image_present(node, platform);
    // is_check_type holds for nothing else.
    return std::unexpected(core::AppError::input_init(fmt::format("{} is not a condition check", type)));
}

// Keep this in step with the chain in `single`: a type found only here ends in its final error,
// and one found only there is denied by is_check_type. The size must follow too, since a spare
// slot would be an empty name that matches an empty type.
constexpr std::array<std::string_view, 18> kCheckTypes = {
    "compare_variable",         "compare_key_pressed",   "compare_system",        "compare_window_app",
    "compare_screen_detection", "compare_system_volume", "compare_battery",       "compare_datetime",
    "compare_clipboard",        "compare_file_exists",   "compare_audio_muted",   "compare_internet_connected",
    "compare_mouse_position",   "compare_pixel_color",   "compare_window_active", "compare_window_exists",
    "compare_process_running",  "compare_image_present",
};

}  // namespace

bool is_check_type(std::string_view type) {
    return std::find(kCheckTypes.begin(), kCheckTypes.end(), type) != kCheckTypes.end();
}

engine::ActionResult run_check(const GraphNode& node, const GraphRuntime& runtime, const CheckEnv& env) {
    return single(node.type, node, runtime, env);
}

engine::ActionResult run_check(const GraphNode& node, const GraphRuntime& runtime, platform::Platform* platform) {
    return single(node.type, node, runtime, CheckEnv{platform, nullptr});
}

GraphNode with_remapped_submode(const GraphNode& node, std::string_view submode_key) {
    // Works on a copy, so the graph's own node keeps its group choice for the next run. {"mode":
    // "datetime", "datetimeMode": "weekday"} comes back with "weekday" under both keys; without
    // the submode key the copy equals the original.
    GraphNode copy = node;
    if (copy.parameters.is_object()) {
        auto it = copy.parameters.find(submode_key);
        if (it != copy.parameters.end()) copy.parameters["mode"] = nlohmann::json(*it);
    }
    return copy;
}

}  // namespace velto::graph
