/*
 * Reads the action's parameters into a navigation record, lends the navigation code the platform's
 * windows and keyboard, and answers with its message. Pauses go to the run's clock. Conversion
 * errors are passed on unchanged, while navigation errors get a prefix.
 */
#include "actions/system/navigation_arm.hpp"

#include "core/logging.hpp"
#include "engine/context.hpp"
#include "engine/params.hpp"
#include "platform/platform.hpp"

namespace velto::actions::system {

namespace navigation = velto::system::navigation;
using nlohmann::json;

std::expected<navigation::SystemNavigationParameters, core::AppError> convert_system_navigation_parameters(
    const json& params) {
    core::Logger::log(core::LogCategory::System, "Converting system navigation parameters: " + params.dump());
    navigation::SystemNavigationParameters p;
    auto type = engine::get_string_param(params, "navigationType", "navigation_type");
    // The navigation type is the one required value; nothing here checks that its text names a
    // known navigation.
    if (!type)
        return std::unexpected(core::AppError::input_init("Missing required parameter: navigationType/navigation_type"));
    p.navigation_type = std::move(*type);
    // Both key styles spell direction and count alike, so the same key is given twice.
    p.direction = engine::get_string_param(params, "direction", "direction");
    p.count = engine::get_u32_param(params, "count", "count");
    return p;
}

engine::ActionResult navigation_arm(const engine::MacroAction& action, engine::RunContext& context) {
    core::Logger::log(core::LogCategory::System, "Converting system navigation parameters");
    auto parameters = convert_system_navigation_parameters(action.parameters);
    if (!parameters) return std::unexpected(std::move(parameters.error()));
    core::Logger::log(core::LogCategory::System, "System navigation parameters converted");
    navigation::NavigationHands hands;
    // The pointers are borrowed from the platform, which must outlive the call. Without a platform
    // they are left as NavigationHands sets them up, and the navigation is still run.
    if (context.platform != nullptr) {
        hands.windows = context.platform->windows.get();
        hands.keyboard = context.platform->keyboard.get();
    }
    // The clock is asked for at each pause, through the context held by reference, so the hands
    // must not outlive this run.
    hands.timing.pause = [&context](std::uint32_t ms) { context.clock().pause(ms); };
    auto outcome = navigation::run_system_navigation(*parameters, hands);
    if (!outcome) {
        core::Logger::log(core::LogCategory::Error, "System navigation failed: " + outcome.error());
        // The prefix is part of the answer as well as the log, unlike in the launch arm, which
        // answers with the bare text.
        return std::unexpected(core::AppError::input_init("System navigation failed: " + outcome.error()));
    }
    core::Logger::log(core::LogCategory::System, "System navigation executed: " + outcome->message);
    return core::CommandResponse::make_success(core::ActionType::SystemActions, outcome->message);
}

void attach_navigation_arm(engine::Catalogue& catalogue) { catalogue.attach(engine::Arm::Navigation, navigation_arm); }

}  // namespace velto::actions::system
