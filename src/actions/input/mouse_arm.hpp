#pragma once
// The click arm ("left_click", "right_click", "middle_click", "double_click", "scroll") and
// the movement arm ("move_mouse", "drag_drop"): they read the action's parameters into the
// record of a mouse operation and answer what it answers. A "drag_drop" is a movement: it
// presses no button.

#include <expected>

#include "engine/catalogue.hpp"
#include "input/mouse/click.hpp"
#include "input/mouse/position.hpp"

namespace velto::actions::input {

// Every field falls back to its default; nothing fails.
velto::input::mouse::MouseClickParameters convert_to_mouse_parameters(const engine::MacroAction& action);
// Fails only without "x" or "y": System InputInit "Missing required parameter: x".
std::expected<velto::input::mouse::MouseMovementParameters, core::AppError> convert_to_movement_parameters(
    const engine::MacroAction& action);

engine::ActionResult mouse_arm(const engine::MacroAction& action, engine::RunContext& context);
engine::ActionResult movement_arm(const engine::MacroAction& action, engine::RunContext& context);

void attach_mouse_arms(engine::Catalogue& catalogue);

}  // namespace velto::actions::input
