#include "dispatch/command_table.hpp"

#include <unordered_map>

namespace velto::dispatch {

const std::vector<CommandSpec>& command_specs() {
    using A = ArgType;
    using E = ErrorType;
    static const std::vector<CommandSpec> table = {
        {"log_sequence_separator", Kind::Sync, Lane::Worker, E::App, {}},
        {"init_database", Kind::Async, Lane::Worker, E::Text, {}},
        {"apply_is_enabled_migration", Kind::Async, Lane::Worker, E::Text, {}},
        {"get_database_path", Kind::Async, Lane::Worker, E::None, {}},
        {"check_legacy_data_exists", Kind::Async, Lane::Worker, E::None, {}},
        {"migrate_settings_from_localstorage", Kind::Async, Lane::Worker, E::Command, {{"legacySettings", A::Text, false}}},
        {"migrate_scheduler_data", Kind::Async, Lane::Worker, E::Text, {{"legacySchedulerState", A::Text, false}, {"legacyExecutionHistory", A::Text, false}}},
        {"get_setting", Kind::Async, Lane::Worker, E::Command, {{"key", A::Text, false}}},
        {"set_setting", Kind::Async, Lane::Worker, E::Command, {{"key", A::Text, false}, {"value", A::Text, false}}},
        {"get_all_settings", Kind::Async, Lane::Worker, E::Command, {}},
        {"get_all_global_variables", Kind::Async, Lane::Worker, E::Command, {}},
        {"create_global_variable", Kind::Async, Lane::Worker, E::Command, {{"name", A::Text, false}, {"value", A::Text, false}}},
        {"update_global_variable", Kind::Async, Lane::Worker, E::Command, {{"id", A::Text, false}, {"name", A::Text, false}, {"value", A::Text, false}}},
        {"delete_global_variable", Kind::Async, Lane::Worker, E::Command, {{"id", A::Text, false}}},
        {"create_macro", Kind::Async, Lane::Worker, E::Command, {{"macroData", A::Record, false}}},
        {"update_macro", Kind::Async, Lane::Worker, E::Command, {{"macroData", A::Record, false}}},
        {"delete_macro", Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}}},
        {"duplicate_macro", Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}, {"duplicateName", A::Text, false}}},
        {"get_all_macros", Kind::Async, Lane::Worker, E::Command, {}},
        {"get_macro_with_actions", Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}}},
        {"update_macro_shortcut", Kind::Async, Lane::Worker, E::Command, {{"params", A::Record, false}}},
        {"update_macro_icon", Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}, {"iconName", A::Text, false}, {"iconColor", A::Text, false}}},
        {"save_macro_actions", Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}, {"actions", A::RecordList, false}}},
        {"save_macro_with_actions", Kind::Async, Lane::Worker, E::Command, {{"macroData", A::Record, false}, {"actions", A::RecordList, false}}},
        {"export_macro_to_json", Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}}},
        {"export_multiple_macros_to_json", Kind::Async, Lane::Worker, E::Command, {{"macroIds", A::TextList, false}}},
        {"import_macro_from_json", Kind::Async, Lane::Worker, E::Command, {{"jsonContent", A::Text, false}}},
        {"import_multiple_macros_from_json", Kind::Async, Lane::Worker, E::Command, {{"jsonContent", A::Text, false}}},
        {"execute_macro_file", Kind::Sync, Lane::Worker, E::App, {{"filePath", A::Text, false}}},
        {"execute_macro_actions", Kind::Sync, Lane::Worker, E::App, {{"actions", A::RecordList, false}}},
        {"execute_macro_actions_from_editor", Kind::Async, Lane::Worker, E::Command, {{"actions", A::RecordList, false}, {"macroId", A::Text, true}, {"macroName", A::Text, true}}},
        {"execute_macro_by_id", Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}, {"executionId", A::Text, true}}},
        {"execute_macro_by_id_async", Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}}},
        {"execute_macro_by_id_no_history", Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}}},
        {"get_file_line_count", Kind::Async, Lane::Worker, E::Command, {{"filePath", A::Text, false}}},
        {"list_recent_macro_files", Kind::Async, Lane::Worker, E::None, {}},
        {"left_click", Kind::Sync, Lane::Worker, E::App, {{"x", A::Int32, false}, {"y", A::Int32, false}}},
        {"right_click", Kind::Sync, Lane::Worker, E::App, {{"x", A::Int32, false}, {"y", A::Int32, false}}},
        {"middle_click", Kind::Sync, Lane::Worker, E::App, {{"x", A::Int32, false}, {"y", A::Int32, false}}},
        {"click_at_position", Kind::Sync, Lane::Worker, E::App, {{"x", A::Int32, false}, {"y", A::Int32, false}}},
        {"move_mouse_to", Kind::Sync, Lane::Worker, E::App, {{"x", A::Int32, false}, {"y", A::Int32, false}}},
        {"execute_mouse_click", Kind::Sync, Lane::Worker, E::App, {{"parameters", A::Record, false}}},
        {"execute_mouse_movement", Kind::Sync, Lane::Worker, E::App, {{"parameters", A::Record, false}}},
        {"get_current_mouse_position", Kind::Sync, Lane::Worker, E::App, {}},
        {"get_screen_configuration", Kind::Async, Lane::Worker, E::Command, {}},
        {"get_running_processes", Kind::Async, Lane::Worker, E::None, {}},
        {"execute_system_action", Kind::Async, Lane::Worker, E::Command, {{"params", A::Record, false}}},
        {"execute_system_navigation", Kind::Async, Lane::Worker, E::Command, {{"params", A::Record, false}}},
        {"execute_application_launch", Kind::Async, Lane::Worker, E::Command, {{"params", A::Record, false}}},
        {"search_application_path", Kind::Async, Lane::Worker, E::Command, {{"processName", A::Text, false}}},
        {"execute_macro_graph_from_editor", Kind::Async, Lane::Worker, E::Command, {{"graph", A::Record, false}, {"macroId", A::Text, true}, {"macroName", A::Text, true}}},
        {"capture_screen_area", Kind::Sync, Lane::Worker, E::App, {{"parameters", A::Record, false}}},
        {"execute_conditional_click", Kind::Sync, Lane::Worker, E::App, {{"parameters", A::Record, false}}},
        {"extract_text_from_image", Kind::Sync, Lane::Worker, E::App, {{"parameters", A::Record, false}}},
        {"get_available_languages", Kind::Sync, Lane::Worker, E::App, {}},
        {"download_language_model", Kind::Async, Lane::Worker, E::App, {{"languageCode", A::Text, false}}},
        {"execute_image_recognition_click", Kind::Async, Lane::Worker, E::App, {{"parameters", A::Record, false}}},
        {"capture_point_with_selection", Kind::Async, Lane::Worker, E::Command, {}},
        {"capture_area_with_selection", Kind::Async, Lane::Worker, E::Command, {}},
        {"start_recording", Kind::Async, Lane::Worker, E::Command, {{"withMovements", A::Bool, false}}},
        {"request_stop_recording", Kind::Async, Lane::Worker, E::Command, {}},
        {"stop_recording", Kind::Async, Lane::Worker, E::Command, {}},
        {"save_pending_recording", Kind::Async, Lane::Worker, E::Command, {{"name", A::Text, false}}},
        {"discard_pending_recording", Kind::Sync, Lane::Worker, E::None, {}},
        {"show_recording_overlay", Kind::Async, Lane::Worker, E::Command, {{"duration", A::UInt64, false}, {"actionCount", A::UInt64, false}}},
        {"update_recording_overlay", Kind::Async, Lane::Worker, E::Command, {{"duration", A::UInt64, false}, {"actionCount", A::UInt64, false}}},
        {"hide_recording_overlay", Kind::Async, Lane::Worker, E::None, {}},
        {"create_scheduled_task", Kind::Async, Lane::Worker, E::Command, {{"task", A::Record, false}}},
        {"update_scheduled_task", Kind::Async, Lane::Worker, E::Command, {{"task", A::Record, false}}},
        {"delete_scheduled_task", Kind::Async, Lane::Worker, E::Command, {{"taskId", A::Text, false}}},
        {"get_all_scheduled_tasks", Kind::Async, Lane::Worker, E::Command, {}},
        {"save_execution_history", Kind::Async, Lane::Worker, E::Command, {{"taskId", A::Text, false}, {"taskName", A::Text, false}, {"macroFilePath", A::Text, false}, {"macroName", A::Text, false}, {"timestamp", A::Int64, false}, {"success", A::Bool, false}, {"executionCount", A::Int64, false}, {"errorMessage", A::Text, true}, {"failedActionId", A::Text, true}, {"failedActionIndex", A::Int64, true}, {"errorCategory", A::Text, true}, {"successfulActionCount", A::Int64, true}}},
        {"get_execution_history", Kind::Async, Lane::Worker, E::Command, {}},
        {"get_filtered_execution_history", Kind::Async, Lane::Worker, E::Command, {{"days", A::Int32, true}, {"successFilter", A::Bool, true}, {"macroNameFilter", A::Text, true}, {"limit", A::Int32, true}, {"offset", A::Int32, true}}},
        {"get_macro_execution_history", Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}, {"limit", A::Int32, true}}},
        {"delete_execution_entry", Kind::Async, Lane::Worker, E::Command, {{"id", A::Int64, false}}},
        {"get_execution_steps", Kind::Async, Lane::Worker, E::Command, {{"executionId", A::Int64, false}}},
        {"get_execution_durations", Kind::Async, Lane::Worker, E::Command, {{"executionIds", A::Int64List, false}}},
        {"get_last_execution_by_macro", Kind::Async, Lane::Worker, E::Command, {}},
        {"get_last_execution_by_task_id", Kind::Async, Lane::Worker, E::Command, {}},
        {"get_execution_stats", Kind::Async, Lane::Worker, E::Command, {{"days", A::Int32, true}}},
        {"get_execution_trends", Kind::Async, Lane::Worker, E::Command, {{"days", A::Int32, false}}},
        {"get_macro_usage_stats", Kind::Async, Lane::Worker, E::Command, {{"limit", A::Int32, true}}},
        {"insert_test_execution_data", Kind::Async, Lane::Worker, E::Command, {}},
        {"clear_test_execution_data", Kind::Async, Lane::Worker, E::Command, {}},
        {"show_main_window", Kind::Sync, Lane::Ui, E::Text, {}},
        {"hide_main_window", Kind::Sync, Lane::Ui, E::Text, {}},
        {"minimize_main_window", Kind::Sync, Lane::Ui, E::Text, {}},
        {"toggle_main_window_maximized", Kind::Sync, Lane::Ui, E::Text, {}},
        {"start_main_window_dragging", Kind::Sync, Lane::Ui, E::Text, {}},
        {"request_main_window_close", Kind::Sync, Lane::Ui, E::Text, {}},
        {"quit_velto", Kind::Sync, Lane::Ui, E::None, {}},
        {"show_macro_overlay", Kind::Sync, Lane::Ui, E::Text, {{"focus", A::Bool, true}}},
        {"hide_macro_overlay", Kind::Sync, Lane::Ui, E::Text, {}},
        {"toggle_macro_overlay", Kind::Sync, Lane::Ui, E::Text, {}},
        {"is_macro_overlay_visible", Kind::Sync, Lane::Ui, E::None, {}},
        {"set_macro_overlay_position", Kind::Sync, Lane::Ui, E::Text, {{"position", A::Text, false}}},
        {"stop_macro_execution", Kind::Sync, Lane::Worker, E::Text, {{"executionId", A::Text, false}}},
        {"list_active_executions", Kind::Sync, Lane::Worker, E::None, {}},
        {"take_pending_macro_launch", Kind::Sync, Lane::Worker, E::None, {}},
        {"create_macro_desktop_shortcut", Kind::Sync, Lane::Worker, E::Text, {{"macroId", A::Text, false}, {"macroName", A::Text, false}, {"showOverlay", A::Bool, false}, {"iconColor", A::Text, true}, {"iconGlyph", A::Text, true}}},
        {"register_native_shortcut", Kind::Sync, Lane::Worker, E::App, {{"shortcut", A::Text, false}, {"filePath", A::Text, false}, {"fileName", A::Text, false}, {"executionMode", A::Text, true}, {"targetKind", A::Text, true}}},
        {"add_shortcut_target", Kind::Sync, Lane::Worker, E::App, {{"shortcut", A::Text, false}, {"filePath", A::Text, false}, {"fileName", A::Text, false}, {"executionMode", A::Text, true}, {"targetKind", A::Text, true}}},
        {"unregister_native_shortcut", Kind::Sync, Lane::Worker, E::App, {{"shortcut", A::Text, false}}},
        {"configure_overlay_shortcut", Kind::Sync, Lane::Worker, E::App, {{"shortcut", A::Text, true}, {"previousShortcut", A::Text, true}}},
        {"find_shortcut_owners", Kind::Sync, Lane::Worker, E::App, {{"shortcut", A::Text, false}}},
        {"test_native_shortcut", Kind::Sync, Lane::Worker, E::App, {{"shortcut", A::Text, false}}},
        {"list_native_shortcuts", Kind::Sync, Lane::Worker, E::App, {}},
        {"suspend_native_shortcuts", Kind::Sync, Lane::Worker, E::App, {}},
        {"resume_native_shortcuts", Kind::Sync, Lane::Worker, E::App, {}},
        {"get_launch_at_startup", Kind::Sync, Lane::Worker, E::Text, {}},
        {"set_launch_at_startup", Kind::Sync, Lane::Worker, E::Text, {{"enabled", A::Bool, false}, {"minimized", A::Bool, false}}},
        {"read_logs", Kind::Sync, Lane::Worker, E::Text, {}},
        {"open_logs_folder", Kind::Sync, Lane::Worker, E::Text, {}},
        {"log_frontend_error", Kind::Sync, Lane::Worker, E::None, {{"context", A::Text, true}, {"message", A::Text, false}}},
        {"get_diagnostic_report", Kind::Sync, Lane::Worker, E::Text, {}},
        {"check_for_update", Kind::Async, Lane::Worker, E::Command, {}},
        {"install_update", Kind::Async, Lane::Worker, E::Command, {}},
        {"open_recording_countdown", Kind::Async, Lane::Worker, E::Text, {{"hwnd", A::Text, true}}},
        {"show_recording_countdown", Kind::Async, Lane::Worker, E::Text, {}},
        {"close_recording_countdown", Kind::Async, Lane::Worker, E::Text, {}},
        {"open_recording_panel", Kind::Async, Lane::Worker, E::Text, {{"hwnd", A::Text, true}}},
        {"close_recording_panel", Kind::Async, Lane::Worker, E::Text, {}},
        {"display_notification", Kind::Async, Lane::Worker, E::Command, {{"params", A::Record, false}}},
        {"preview_notification_sound", Kind::Async, Lane::Worker, E::Command, {{"soundType", A::Text, false}}},
        {"load_notification_image_preview", Kind::Async, Lane::Worker, E::Command, {{"imagePath", A::Text, false}}},
        {"find_user_files", Kind::Async, Lane::Worker, E::None, {}},
    };
    return table;
}

const CommandSpec* find_command_spec(std::string_view name) {
    static const auto index = [] {
        std::unordered_map<std::string_view, const CommandSpec*> m;
        for (const auto& spec : command_specs()) m.emplace(spec.name, &spec);
        return m;
    }();
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

const std::vector<std::string_view>& command_names() {
    static const auto names = [] {
        std::vector<std::string_view> v;
        v.reserve(command_specs().size());
        for (const auto& spec : command_specs()) v.push_back(spec.name);
        return v;
    }();
    return names;
}

bool is_command_name(std::string_view name) { return find_command_spec(name) != nullptr; }

}  // namespace velto::dispatch
