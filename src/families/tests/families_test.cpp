/*
 * Holds the registration list against a table written by hand. The first test fills an empty
 * command set through register_command_families and walks its entries in both directions: a listed
 * row must be registered and an unlisted one must not. A count at the end covers names in the
 * table that match no entry at all. The second test covers a family registered twice. No command
 * is run, so neither test sets up a database or a display.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "dispatch/registry.hpp"
#include "families/families.hpp"
#include "storage/commands.hpp"

namespace velto::families {
namespace {

// The rows each built family has a body for, written out apart from the table so that a row
// moving to another family, or a body going missing, shows. The window and app_lifecycle
// families need a display (src/app/tests/startup_x11_test.cpp).
const std::map<dispatch::Family, std::set<std::string_view>> kBuilt = {
    {dispatch::Family::Core,
     {"log_sequence_separator", "stop_macro_execution", "list_active_executions", "take_pending_macro_launch"}},
    {dispatch::Family::Support, {"read_logs", "log_frontend_error", "open_logs_folder", "get_diagnostic_report"}},
    {dispatch::Family::Storage,
     {"init_database", "apply_is_enabled_migration", "get_database_path", "check_legacy_data_exists",
      "migrate_settings_from_localstorage", "get_setting", "set_setting", "get_all_settings", "get_all_global_variables",
      "create_global_variable", "update_global_variable", "delete_global_variable"}},
    {dispatch::Family::Macros,
     {"create_macro", "update_macro", "delete_macro", "duplicate_macro", "get_all_macros", "get_macro_with_actions",
      "update_macro_shortcut", "update_macro_icon", "save_macro_actions", "save_macro_with_actions", "export_macro_to_json",
      "export_multiple_macros_to_json", "import_macro_from_json", "import_multiple_macros_from_json"}},
    {dispatch::Family::MacroExecutor,
     {"execute_macro_file", "execute_macro_actions", "execute_macro_actions_from_editor", "execute_macro_by_id",
      "execute_macro_by_id_async", "execute_macro_by_id_no_history"}},
    {dispatch::Family::FileManager, {"get_file_line_count", "list_recent_macro_files"}},
    {dispatch::Family::GraphExecutor, {"execute_macro_graph_from_editor"}},
    {dispatch::Family::History,
     {"migrate_scheduler_data", "create_scheduled_task", "update_scheduled_task", "delete_scheduled_task",
      "get_all_scheduled_tasks", "save_execution_history", "get_execution_history", "get_filtered_execution_history",
      "get_macro_execution_history", "delete_execution_entry", "get_execution_steps", "get_execution_durations",
      "get_last_execution_by_macro", "get_last_execution_by_task_id", "get_execution_stats", "get_execution_trends",
      "get_macro_usage_stats", "insert_test_execution_data", "clear_test_execution_data"}},
    {dispatch::Family::Mouse,
     {"left_click", "right_click", "middle_click", "click_at_position", "move_mouse_to", "execute_mouse_click",
      "execute_mouse_movement", "get_current_mouse_position", "capture_screen_area", "execute_conditional_click"}},
    {dispatch::Family::Application, {"execute_application_launch", "search_application_path"}},
    {dispatch::Family::ScreenInfo, {"get_screen_configuration"}},
    {dispatch::Family::System, {"execute_system_action", "execute_system_navigation", "get_running_processes"}},
    {dispatch::Family::ImageRecognition, {"execute_image_recognition_click"}},
    {dispatch::Family::AreaCapture, {"capture_area_with_selection", "capture_point_with_selection"}},
    {dispatch::Family::Ocr, {"extract_text_from_image", "get_available_languages", "download_language_model"}},
    {dispatch::Family::AppLifecycle, {"create_macro_desktop_shortcut"}},
    {dispatch::Family::Startup, {"get_launch_at_startup", "set_launch_at_startup"}},
    {dispatch::Family::AppUpdate, {"check_for_update", "install_update"}},
    {dispatch::Family::NativeShortcuts,
     {"register_native_shortcut", "add_shortcut_target", "unregister_native_shortcut", "configure_overlay_shortcut",
      "find_shortcut_owners", "test_native_shortcut", "list_native_shortcuts", "suspend_native_shortcuts",
      "resume_native_shortcuts"}},
    {dispatch::Family::Notifications,
     {"display_notification", "preview_notification_sound", "load_notification_image_preview", "find_user_files"}},
    {dispatch::Family::Recorder,
     {"start_recording", "request_stop_recording", "stop_recording", "save_pending_recording", "discard_pending_recording",
      "show_recording_overlay", "update_recording_overlay", "hide_recording_overlay"}},
};

TEST(FamiliesTest, EveryBuiltFamilyRegistersItsOwnRowsAndNoOther) {
    dispatch::CommandSet commands;
    // The support facts are left to their empty default; registration has to work without the
    // shell's answers.
    families::register_command_families(commands);

    std::size_t registered = 0;
    // The set also holds rows nobody has registered, which is why `registered_by` is optional and
    // unlisted rows can be checked here too.
    for (const dispatch::Entry& entry : commands.entries()) {
        const auto built = kBuilt.find(entry.spec->family);
        // The family alone does not decide: the name must be listed under the family its spec
        // gives. For AppLifecycle only "create_macro_desktop_shortcut" is listed, so any other row
        // of that family has to be unregistered here.
        const bool expected = built != kBuilt.end() && built->second.count(entry.name()) != 0;
        // A non-fatal check, so one run of the test names all the rows that differ.
        EXPECT_EQ(entry.registered_by.has_value(), expected) << entry.name();
        if (!entry.registered_by) continue;
        ++registered;
        // Catches what the check above lets through: a listed row that has a body, but one
        // registered on behalf of another family.
        EXPECT_EQ(*entry.registered_by, entry.spec->family) << entry.name();
    }
    // The loop above meets only rows the set knows, so a misspelt name in the table would pass
    // unseen. It still counts here: Core and Support list 4 names each, and if one of those
    // matched no entry, they would add 8 to `listed` but only 7 to `registered`.
    std::size_t listed = 0;
    for (const auto& [family, names] : kBuilt) listed += names.size();
    EXPECT_EQ(registered, listed);
}

TEST(FamiliesTest, AFamilyRegisteredTwiceIsRefused) {
    dispatch::CommandSet commands;
    // The first registration stays outside EXPECT_THROW, so an exception from it fails the test
    // instead of satisfying it.
    storage::register_storage_commands(commands);
    EXPECT_THROW(storage::register_storage_commands(commands), std::logic_error);
}

}  // namespace
}  // namespace velto::families
