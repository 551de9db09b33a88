#pragma once
// The navigation arm ("system_navigation_category"): the action's lenient parameters are
// read into the navigation record, which then runs as the command runs it.

#include <expected>
#include <nlohmann/json.hpp>

#include "core/error.hpp"
#include "engine/catalogue.hpp"
#include "system/navigation/navigation.hpp"

namespace velto::actions::system {

// Fails only without a text navigation type: System InputInit
// "Missing required parameter: navigationType/navigation_type".
std::expected<velto::system::navigation::SystemNavigationParameters, core::AppError> convert_system_navigation_parameters(
    const nlohmann::json& params);

engine::ActionResult navigation_arm(const engine::MacroAction& action, engine::RunContext& context);

void attach_navigation_arm(engine::Catalogue& catalogue);

}  // namespace velto::actions::system
