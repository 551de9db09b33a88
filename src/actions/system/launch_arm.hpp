#pragma once
// The application-launch arm ("launch-app", "launch_app", "application-launch",
// "application_launch", "open-app", "open_app"): it reads the action's parameters into a
// launch request and runs the launch on the calling thread, its pauses paced by the run. A
// launch failure is answered with exactly its text; the process id of a plain launch is not
// passed on.

#include <expected>
#include <nlohmann/json.hpp>

#include "core/error.hpp"
#include "engine/catalogue.hpp"
#include "system/applications/parameters.hpp"

namespace velto::actions::system {

// Each field from the first of its keys that holds a value of its kind, the snake_case key
// first ("selection_mode", then "selectionMode"); false is a value. Fails only without a
// selection mode: System InputInit "Missing required parameter: selection_mode".
std::expected<::velto::system::applications::ApplicationLaunchParameters, core::AppError>
convert_application_launch_parameters(const nlohmann::json& parameters);

engine::ActionResult launch_arm(const engine::MacroAction& action, engine::RunContext& context);

void attach_launch_arm(engine::Catalogue& catalogue);

}  // namespace velto::actions::system
