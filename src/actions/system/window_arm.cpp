/*
 * Turns a window action's JSON into a parameter record and runs it on the context's platform. The
 * arm converts first and returns at once on a conversion error, so no window is touched by an
 * action without a category. It then passes the platform's windows and the run's clock to the
 * operation, and wraps its message or error text as the engine's result.
 */
#include "actions/system/window_arm.hpp"

#include "core/logging.hpp"
#include "engine/context.hpp"
#include "engine/params.hpp"
#include "platform/platform.hpp"
#include "system/windows/window_actions.hpp"

namespace velto::actions::system {

namespace windows = velto::system::windows;
using engine::get_i32_param;
using engine::get_string_param;
using engine::get_u32_param;
using nlohmann::json;

std::expected<windows::SystemActionParameters, core::AppError> convert_system_actions_parameters(const json& params) {
    core::Logger::log(core::LogCategory::System, "Converting system actions parameters: " + params.dump());
    windows::SystemActionParameters p;
    // On JSON that is not an object, find returns end, so such parameters end in the same
    // missing-category error instead of an exception.
    auto category = params.find("category");
    if (category == params.end() || !category->is_string())
        return std::unexpected(core::AppError::input_init("Missing required parameter: category"));
    p.category = category->get<std::string>();
    // An explicit type wins whatever the category. A category not named here also falls to
    // "maximize"; it is not checked at this point, and the operation reports it.
    if (auto type = get_string_param(params, "actionType", "action_type")) p.action_type = *type;
    else if (p.category == "positioning") p.action_type = "move";
    else if (p.category == "layers") p.action_type = "bringToFront";
    else p.action_type = "maximize";
    p.movement_type = get_string_param(params, "movementType", "movement_type");
    // Must follow the choice of the action type, because a "move" that came from the category
    // default needs "absolute" as well.
    if (!p.movement_type && p.action_type == "move") p.movement_type = "absolute";
    p.anchor_position = get_string_param(params, "anchorPosition", "anchor_position");
    p.x = get_i32_param(params, "x", "x");
    p.y = get_i32_param(params, "y", "y");
    p.hwnd = get_string_param(params, "hwnd", "hwnd");
    p.pid = get_u32_param(params, "pid", "pid");
    p.process_name = get_string_param(params, "processName", "process_name");
    p.window_title = get_string_param(params, "windowTitle", "window_title");
    engine::read_random_offset_params(params, p);
    return p;
}

engine::ActionResult window_actions_arm(const engine::MacroAction& action, engine::RunContext& context) {
    core::Logger::log(core::LogCategory::System, "Converting system actions parameters");
    auto parameters = convert_system_actions_parameters(action.parameters);
    if (!parameters) return std::unexpected(std::move(parameters.error()));
    core::Logger::log(core::LogCategory::System, "System actions parameters converted");
    windows::WindowHands hands;
    // A context without a platform gives a null windows pointer, which the operation then receives
    // as it is.
    hands.windows = context.platform != nullptr ? context.platform->windows.get() : nullptr;
    // The lambda holds the context by reference, so the hands must not be kept beyond this call.
    hands.timing.pause = [&context](std::uint32_t ms) { context.clock().pause(ms); };
    auto outcome = windows::run_system_action(*parameters, hands);
    if (!outcome) {
        core::Logger::log(core::LogCategory::Error, "System action failed: " + outcome.error());
        return std::unexpected(core::AppError::input_init("System action failed: " + outcome.error()));
    }
    core::Logger::log(core::LogCategory::System, "System action executed: " + outcome->message);
    return core::CommandResponse::make_success(core::ActionType::SystemActions, outcome->message);
}

void attach_window_arm(engine::Catalogue& catalogue) { catalogue.attach(engine::Arm::WindowActions, window_actions_arm); }

}  // namespace velto::actions::system
