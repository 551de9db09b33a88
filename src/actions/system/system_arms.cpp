/*
 * Attaches the launch, command, settings, window and navigation arms to one catalogue; a new
 * system arm needs its own call here before actions can reach it by this route.
 */
#include "actions/system/system_arms.hpp"

#include "actions/system/command_arm.hpp"
#include "actions/system/launch_arm.hpp"
#include "actions/system/navigation_arm.hpp"
#include "actions/system/settings_arm.hpp"
#include "actions/system/window_arm.hpp"
#include "engine/catalogue.hpp"

namespace velto::actions::system {

void attach_system_arms([[maybe_unused]] engine::Catalogue& catalogue) {
    attach_launch_arm(catalogue);
    attach_command_arm(catalogue);
    attach_settings_arm(catalogue);
    attach_window_arm(catalogue);
    attach_navigation_arm(catalogue);
}

}  // namespace velto::actions::system
