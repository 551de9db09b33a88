#include "graph/checks.hpp"

#include <fmt/format.h>

#include <array>
#include <algorithm>

#include "desktop/shortcuts/key_combination.hpp"

namespace velto::graph {
namespace {

using engine::ActionResult;

ActionResult holds(std::string message) {
    return CommandResponse::make_success(ActionType::SystemActions, std::move(message));
}
ActionResult fails(std::string message) { return std::unexpected(AppError::input_init(std::move(message))); }

ActionResult compare_variable(const GraphNode& node, const GraphRuntime& runtime) {
    const nlohmann::json& p = node.parameters;
    const std::string scope = text_parameter(p, "scope", "local");
    const std::string name = text_parameter(p, "variableId");
    const std::string op = text_parameter(p, "operator", "equals");
    const std::string expected = text_parameter(p, "value");
    const std::string current = runtime.resolve_variable(scope, name).value_or("");
    if (compare_values(current, op, expected))
        return holds(fmt::format("Variable comparison succeeded (current: {}, expected: {} {})", current, op, expected));
    return fails(fmt::format("La comparaison de variable a échoué (valeur actuelle: {}, attendu: {} {})", current, op,
                             expected));
}

ActionResult compare_key_pressed(const GraphNode& node, platform::Platform* platform) {
    const std::string combination = text_parameter(node.parameters, "combination");
    const auto not_held = [&] {
        return fails(fmt::format("La combinaison de touches '{}' n'est pas actuellement maintenue", combination));
    };
    if (combination.empty() || platform == nullptr) return not_held();
    if (desktop::shortcuts::is_key_combination_pressed(*platform, combination))
        return holds(fmt::format("Key combination comparison succeeded ({})", combination));
    return not_held();
}

// The single kinds whose reading of the machine has no implementation on this desktop yet.
ActionResult unavailable(std::string_view type) {
    return std::unexpected(AppError::input_init(fmt::format("{} is not available yet", type)));
}

// "mode" when it is a JSON string, else the grouped kind's default.
std::string mode_of(const GraphNode& node) { return text_parameter(node.parameters, "mode"); }

ActionResult single(std::string_view type, const GraphNode& node, const GraphRuntime& runtime,
                    platform::Platform* platform);

ActionResult grouped_system(const GraphNode& node, const GraphRuntime& runtime, platform::Platform* platform) {
    const std::string mode = mode_of(node);
    if (mode == "muted") return single("compare_audio_muted", node, runtime, platform);
    if (mode == "battery")
        return single("compare_battery", with_remapped_submode(node, "batteryMode"), runtime, platform);
    if (mode == "datetime")
        return single("compare_datetime", with_remapped_submode(node, "datetimeMode"), runtime, platform);
    if (mode == "internet") return single("compare_internet_connected", node, runtime, platform);
    if (mode == "clipboard")
        return single("compare_clipboard", with_remapped_submode(node, "clipboardMode"), runtime, platform);
    if (mode == "file") return single("compare_file_exists", node, runtime, platform);
    return single("compare_system_volume", node, runtime, platform);
}

ActionResult grouped_window(const GraphNode& node, const GraphRuntime& runtime, platform::Platform* platform) {
    const std::string mode = mode_of(node);
    if (mode == "exists") return single("compare_window_exists", node, runtime, platform);
    if (mode == "process") return single("compare_process_running", node, runtime, platform);
    return single("compare_window_active", node, runtime, platform);
}

ActionResult grouped_screen(const GraphNode& node, const GraphRuntime& runtime, platform::Platform* platform) {
    const std::string mode = mode_of(node);
    if (mode == "pixel") return single("compare_pixel_color", node, runtime, platform);
    if (mode == "image") return single("compare_image_present", node, runtime, platform);
    return single("compare_mouse_position", node, runtime, platform);
}

ActionResult single(std::string_view type, const GraphNode& node, const GraphRuntime& runtime,
                    platform::Platform* platform) {
    if (type == "compare_variable") return compare_variable(node, runtime);
    if (type == "compare_key_pressed") return compare_key_pressed(node, platform);
    if (type == "compare_system") return grouped_system(node, runtime, platform);
    if (type == "compare_window_app") return grouped_window(node, runtime, platform);
    if (type == "compare_screen_detection") return grouped_screen(node, runtime, platform);
    return unavailable(type);
}

constexpr std::array<std::string_view, 18> kCheckTypes = {
    "compare_variable",        "compare_key_pressed",       "compare_system",
    "compare_window_app",      "compare_screen_detection",  "compare_system_volume",
    "compare_battery",         "compare_datetime",          "compare_clipboard",
    "compare_file_exists",     "compare_audio_muted",       "compare_internet_connected",
    "compare_mouse_position",  "compare_pixel_color",       "compare_window_active",
    "compare_window_exists",   "compare_process_running",   "compare_image_present",
};

}  // namespace

bool is_check_type(std::string_view type) {
    return std::find(kCheckTypes.begin(), kCheckTypes.end(), type) != kCheckTypes.end();
}

engine::ActionResult run_check(const GraphNode& node, const GraphRuntime& runtime, platform::Platform* platform) {
    return single(node.type, node, runtime, platform);
}

GraphNode with_remapped_submode(const GraphNode& node, std::string_view submode_key) {
    GraphNode copy = node;
    if (copy.parameters.is_object()) {
        auto it = copy.parameters.find(submode_key);
        if (it != copy.parameters.end()) copy.parameters["mode"] = nlohmann::json(*it);
    }
    return copy;
}

}  // namespace velto::graph
