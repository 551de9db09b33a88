#pragma once
// The window-actions arm ("window_actions_category"): the action's lenient parameters are
// read into the window action's record, which then runs as the command runs it.

#include <expected>
#include <nlohmann/json.hpp>

#include "core/error.hpp"
#include "engine/catalogue.hpp"
#include "system/windows/parameters.hpp"

namespace velto::actions::system {

// Fails only without a text "category": System InputInit "Missing required parameter: category".
std::expected<velto::system::windows::SystemActionParameters, core::AppError> convert_system_actions_parameters(
    const nlohmann::json& params);

engine::ActionResult window_actions_arm(const engine::MacroAction& action, engine::RunContext& context);

void attach_window_arm(engine::Catalogue& catalogue);

}  // namespace velto::actions::system
