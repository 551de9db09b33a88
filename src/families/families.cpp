/*
 * Fills the two tables the program works from. One function passes a command set to each family's
 * registration in turn, and each marks its own rows in it; the other adds action arms and graph
 * runners to the engine's catalogue. Neither function calls the other or keeps any state of its
 * own. Nothing is caught or returned here, so an exception from a registration, such as the
 * std::logic_error storage raises when registered twice, reaches the caller.
 */
#include "families/families.hpp"

#include <utility>

#include "actions/arms.hpp"
#include "desktop/autostart/commands.hpp"
#include "desktop/launchers/commands.hpp"
#include "desktop/notifications/commands.hpp"
#include "desktop/shortcuts/commands.hpp"
#include "desktop/updater/commands.hpp"
#include "dispatch/registry.hpp"
#include "engine/catalogue.hpp"
#include "engine/file_commands.hpp"
#include "engine/run_commands.hpp"
#include "graph/commands.hpp"
#include "history/commands.hpp"
#include "input/mouse/commands.hpp"
#include "macros/commands.hpp"
#include "recorder/commands.hpp"
#include "storage/commands.hpp"
#include "support/core_commands.hpp"
#include "system/applications/commands.hpp"
#include "system/navigation/commands.hpp"
#include "system/processes/commands.hpp"
#include "system/screens/commands.hpp"
#include "system/windows/commands.hpp"
#include "vision/capture/capture_commands.hpp"
#include "vision/ocr/commands.hpp"
#include "vision/ocr_click/commands.hpp"
#include "vision/search/commands.hpp"
#include "vision/selection/selection.hpp"

namespace velto::families {

// Call it once for each command set, because a repeated registration is refused. A family left out
// of this list keeps its rows unregistered, which the test in families_test.cpp reports by command
// name.
void register_command_families(dispatch::CommandSet& commands, support::SupportShellFacts support_facts) {
    support::register_core_commands(commands);
    // The facts were taken by value and are moved on here, so nothing after this line may read
    // them.
    support::register_support_commands(commands, std::move(support_facts));
    storage::register_storage_commands(commands);
    history::register_history_commands(commands);
    macros::register_macro_commands(commands);
    engine::register_file_commands(commands);
    engine::register_run_commands(commands);
    graph::register_graph_commands(commands);
    input::mouse::register_mouse_commands(commands);
    system::applications::register_applications_commands(commands);
    system::processes::register_processes_commands(commands);
    system::screens::register_screens_commands(commands);
    system::windows::register_windows_commands(commands);
    system::navigation::register_navigation_commands(commands);
    vision::capture::register_capture_commands(commands);
    vision::selection::register_selection_commands(commands);
    vision::search::register_search_commands(commands);
    vision::ocr::register_ocr_commands(commands);
    vision::ocr_click::register_ocr_click_commands(commands);
    desktop::launchers::register_launchers_commands(commands);
    desktop::autostart::register_autostart_commands(commands);
    desktop::updater::register_app_update_commands(commands);
    desktop::shortcuts::register_shortcut_commands(commands);
    desktop::notifications::register_notification_commands(commands);
    recorder::register_recorder_commands(commands);
}

// Changes the caller's catalogue in place, so it belongs before the first run that needs an action
// arm or a graph runner.
void equip_catalogue(engine::Catalogue& catalogue) {
    actions::attach_action_arms(catalogue);
    graph::install_graph_runners(catalogue);
}

}  // namespace velto::families
