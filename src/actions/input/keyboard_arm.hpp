#pragma once
// The keyboard arm ("key_category"): a single key, or a key combination when the parameter
// "inputType" (else "input_type") is the text "combination".
//
// Parameters are read leniently, under the key forms each field lists, before the
// operating system is examined, so a badly configured action reports that on every system.

#include <expected>
#include <nlohmann/json.hpp>

#include "core/os.hpp"
#include "engine/catalogue.hpp"
#include "input/keyboard/combination.hpp"
#include "input/keyboard/key_press.hpp"

namespace velto::actions::input {

using core::os_detection::OperatingSystem;

// The key: the first present of "capturedKey", "captured_key", "key", "keyIdentifier",
// "key_identifier", which must be text; else System InputInit "Keyboard action not
// configured. …".
std::expected<velto::input::keyboard::KeyboardKeyParameters, core::AppError> read_key_parameters(
    const nlohmann::json& parameters);

// The keys: the string elements of every array among "capturedCombination",
// "captured_combination", "combination", "keys", "key_identifiers", in that order; none:
// System InputInit "Key combination action not configured. …".
std::expected<velto::input::keyboard::KeyboardCombinationParameters, core::AppError> read_combination_parameters(
    const nlohmann::json& parameters);

bool is_combination(const nlohmann::json& parameters);

// The adapters, for the operating system given (Windows and Linux go on; others are System
// OsNotSupported once the parameters are read).
engine::ActionResult execute_keyboard_key_action_with_os(const engine::MacroAction& action, OperatingSystem os,
                                                         platform::Keyboard* keyboard,
                                                         velto::input::keyboard::Timing& timing);
engine::ActionResult execute_keyboard_combination_action_with_os(const engine::MacroAction& action, OperatingSystem os,
                                                                 platform::Keyboard* keyboard,
                                                                 velto::input::keyboard::Timing& timing);

// The arm: the run's platform keyboard, holds on the run's clock.
engine::ActionResult keyboard_arm(const engine::MacroAction& action, engine::RunContext& context);

void attach_keyboard_arm(engine::Catalogue& catalogue);

}  // namespace velto::actions::input
