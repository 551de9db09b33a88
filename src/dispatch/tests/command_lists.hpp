/*
 * Two plain name lists, one for each Kind, for tests to hold against the command table. A name
 * belongs in exactly one of them, spelled byte for byte as in the table, because command lookup
 * does no folding or trimming. The lists say nothing of lanes, families, arguments or error types.
 */
#pragma once
// The program's commands by how they run, written out independently of the table so a
// slip in either shows.
#include <string_view>
#include <vector>

namespace velto::dispatch::test {

// Synchronous covers every lane, so window commands that run inline on the UI thread stand beside
// those that queue on a worker. Keep the comma between names: without it the compiler joins
// neighbouring literals, and "left_click" "right_click" would silently become the single name
// "left_clickright_click".
inline const std::vector<std::string_view> kSyncCommands = {
    "log_sequence_separator", "execute_macro_file", "execute_macro_actions", "left_click", "right_click",
    "middle_click", "click_at_position", "move_mouse_to", "execute_mouse_click", "execute_mouse_movement",
    "get_current_mouse_position", "capture_screen_area", "execute_conditional_click",
    "extract_text_from_image", "get_available_languages", "discard_pending_recording", "show_main_window",
    "hide_main_window", "is_tray_available", "minimize_main_window", "toggle_main_window_maximized", "start_main_window_dragging",
    "request_main_window_close", "quit_velto", "show_macro_overlay", "hide_macro_overlay",
    "toggle_macro_overlay", "is_macro_overlay_visible", "set_macro_overlay_position", "stop_macro_execution",
    "list_active_executions", "take_pending_macro_launch", "create_macro_desktop_shortcut",
    "register_native_shortcut", "add_shortcut_target", "unregister_native_shortcut",
    "configure_overlay_shortcut", "find_shortcut_owners", "test_native_shortcut", "list_native_shortcuts",
    "suspend_native_shortcuts", "resume_native_shortcuts", "get_launch_at_startup", "set_launch_at_startup",
    "read_logs", "open_logs_folder", "log_frontend_error", "get_diagnostic_report"
};

// The dispatcher sends these to the command pool whatever lane their row gives, so two of them may
// overlap and finish in either order. Moving a name between the lists therefore goes with a real
// change in how its body runs. Some names differ from a synchronous one only by their ending:
// "execute_macro_actions_from_editor" belongs here, "execute_macro_actions" in the list above.
inline const std::vector<std::string_view> kAsyncCommands = {
    "init_database", "apply_is_enabled_migration", "get_database_path", "check_legacy_data_exists",
    "migrate_settings_from_localstorage", "migrate_scheduler_data", "get_setting", "set_setting",
    "get_all_settings", "get_all_global_variables", "create_global_variable", "update_global_variable",
    "delete_global_variable", "create_macro", "update_macro", "delete_macro", "duplicate_macro",
    "get_all_macros", "get_macro_with_actions", "update_macro_shortcut", "update_macro_icon",
    "save_macro_actions", "save_macro_with_actions", "export_macro_to_json", "export_multiple_macros_to_json",
    "import_macro_from_json", "import_multiple_macros_from_json", "execute_macro_actions_from_editor",
    "execute_macro_by_id", "execute_macro_by_id_async", "execute_macro_by_id_no_history",
    "get_file_line_count", "list_recent_macro_files", "get_screen_configuration", "get_running_processes",
    "execute_system_action", "execute_system_navigation", "execute_application_launch",
    "search_application_path", "execute_macro_graph_from_editor", "download_language_model",
    "execute_image_recognition_click", "capture_point_with_selection", "capture_area_with_selection",
    "start_recording", "request_stop_recording", "stop_recording", "save_pending_recording",
    "show_recording_overlay", "update_recording_overlay", "hide_recording_overlay", "create_scheduled_task",
    "update_scheduled_task", "delete_scheduled_task", "get_all_scheduled_tasks", "save_execution_history",
    "get_execution_history", "get_filtered_execution_history", "get_macro_execution_history",
    "delete_execution_entry", "get_execution_steps", "get_execution_durations", "get_last_execution_by_macro",
    "get_last_execution_by_task_id", "get_execution_stats", "get_execution_trends", "get_macro_usage_stats",
    "insert_test_execution_data", "clear_test_execution_data", "check_for_update", "install_update",
    "open_recording_countdown", "show_recording_countdown", "close_recording_countdown",
    "open_recording_panel", "close_recording_panel", "display_notification", "preview_notification_sound",
    "load_notification_image_preview", "find_user_files"
};

}  // namespace velto::dispatch::test
