#pragma once
// The power action ("commands_category"): sleep, hibernate, lock, log-out, restart, shut-down.

#include <expected>

#include "core/error.hpp"
#include "engine/action.hpp"
#include "system/power/power.hpp"

namespace velto::engine {
class Catalogue;
}

namespace velto::actions::system {

// The command named by the action. No name is checked here: the power actions refuse
// the ones they do not know.
std::expected<velto::system::power::SystemCommandParameters, core::AppError> convert_to_system_command_parameters(
    const engine::MacroAction& action);

void attach_command_arm(engine::Catalogue& catalogue);

}  // namespace velto::actions::system
