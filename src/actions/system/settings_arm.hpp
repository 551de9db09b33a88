#pragma once
// The settings action ("settings_category"): volume, mute and brightness.

#include <expected>

#include "core/command_response.hpp"
#include "core/error.hpp"
#include "core/os.hpp"
#include "engine/action.hpp"
#include "system/settings/settings.hpp"

namespace velto::engine {
class Catalogue;
}

namespace velto::actions::system {

// Reads the request from the action's parameters and carries it out on `os`.
std::expected<core::CommandResponse, core::AppError> execute_system_settings_action_with_os(
    const engine::MacroAction& action, core::os_detection::OperatingSystem os,
    const velto::system::settings::SettingsHands& hands);

void attach_settings_arm(engine::Catalogue& catalogue);

}  // namespace velto::actions::system
