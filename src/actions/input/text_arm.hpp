#pragma once
// The text arm ("text_category"): reads a text action's parameters and types the text
// through the clipboard (input/text).

#include <nlohmann/json.hpp>

#include "core/os.hpp"
#include "engine/catalogue.hpp"
#include "input/text/text_input.hpp"

namespace velto::actions::input {

// The parameters of a text action, or System InputInit "Text action not configured. …
// Available parameters: [names]" when "text" is missing or not a string. The snake_case
// key comes first; the first value of the right kind is taken.
std::expected<velto::input::text::KeyboardTextParameters, core::AppError> text_parameters_from(
    const nlohmann::json& parameters);

// Reads the parameters, then checks the system (Windows and Linux go on), then types.
engine::ActionResult execute_keyboard_text_action_with_os(const engine::MacroAction& action,
                                                          core::os_detection::OperatingSystem os,
                                                          const velto::input::text::TextDevices& devices);

engine::ActionResult text_arm(const engine::MacroAction& action, engine::RunContext& context);

void attach_text_arm(engine::Catalogue& catalogue);

}  // namespace velto::actions::input
