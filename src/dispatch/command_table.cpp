/*
 * Keeps the one static table of commands the page can call and answers lookups over it. The table
 * is built on the first call that needs it and is never altered afterwards; the name index and the
 * name list are each derived from it once, on their own first use. Both refer back to the table
 * instead of owning rows, so a command is added or changed by editing its row alone. The family
 * labels stand apart: they turn a row's family into text through a switch that has to be kept in
 * step with the enum.
 */
#include "dispatch/command_table.hpp"

#include <unordered_map>

namespace velto::dispatch {

// Each result views a string literal, so the caller may keep it for the life of the program. A new
// family needs a case here as well as rows in the table, or it is labelled "unknown".
std::string_view family_name(Family family) {
    // There is no default case on purpose of coverage: compilers that check switches over an enum
    // can then point out a family without a label, which a default would hide.
    switch (family) {
        // Covers two kinds of row: the log separator on the worker lane, and the three quick-lane
        // rows for stopping a run, listing active runs and taking a pending launch.
        case Family::Core: return "core";
        // Settings and global variables share this family with the database set-up rows. Its error
        // types differ by row: text for set-up and the migration of the enabled flag, none for the
        // two plain queries, command for the rest.
        case Family::Storage: return "storage";
        case Family::Macros: return "macros";
        // Its rows mix both kinds: running a file or a bare list of actions is synchronous, while
        // running from the editor or by id is asynchronous. Check the row before assuming one from
        // the family.
        case Family::MacroExecutor: return "macro_executor";
        case Family::FileManager: return "file_manager";
        // Wider than its label: besides clicks and moves it holds capture_screen_area and
        // execute_conditional_click, so a search for capture commands must look here as well as
        // under area_capture.
        case Family::Mouse: return "mouse";
        case Family::ScreenInfo: return "screen_info";
        case Family::System: return "system";
        case Family::Application: return "application";
        // Separate from macro_executor, though both run macros from the editor:
        // execute_macro_graph_from_editor takes one graph record where its counterpart takes a
        // list of actions.
        case Family::GraphExecutor: return "graph_executor";
        case Family::ImageRecognition: return "image_recognition";
        // Spans two lanes: extract_text_from_image is the only row in the table on the Apart lane,
        // while listing languages and downloading a model stay on the worker lane.
        case Family::Ocr: return "ocr";
        case Family::AreaCapture: return "area_capture";
        // The overlay shown during a recording belongs here, but the countdown and the panel
        // around it are Window rows.
        case Family::Recorder: return "recorder";
        // Scheduled tasks are filed here along with execution history, and so is
        // migrate_scheduler_data, even though its row sits among the storage ones.
        case Family::History: return "history";
        // Its rows fall into two groups. Those for the main window and the macro overlay are
        // synchronous on the Ui lane; those for the recording countdown and panel are asynchronous
        // on the worker lane.
        case Family::Window: return "window";
        // Holds quit_velto, on the Ui lane, and create_macro_desktop_shortcut, on the worker lane.
        case Family::AppLifecycle: return "app_lifecycle";
        case Family::NativeShortcuts: return "native_shortcuts";
        case Family::Startup: return "startup";
        case Family::Support: return "support";
        // Neither of its rows lists an argument, so install_update is not told by its caller which
        // version or address to use; with unlisted keys ignored, passing one changes nothing.
        case Family::AppUpdate: return "app_update";
        case Family::Notifications: return "notifications";
    }
    // Reached only by a value that matches no case, such as an integer cast to the enum; it also
    // keeps the function from running off its end without a return.
    return "unknown";
}

// A row reads: name, family, kind, lane, error type, then the argument keys, with {} for none. Key
// order matters, since arguments are read in table order and the first failure wins: left_click
// called with an empty object reports "x", never "y", as "invalid args `x` for command
// `left_click`: command left_click missing required key x". Every asynchronous row is on the
// worker lane; the Ui, Quick and Apart rows are all synchronous. The vector is a const function
// static, so references and pointers to its rows stay valid until exit, and its first use may come
// from any thread.
const std::vector<CommandSpec>& command_specs() {
    using A = ArgType;
    using E = ErrorType;
    using F = Family;
    // One command a line: the page's tests read the table.
    // clang-format off
    static const std::vector<CommandSpec> table = {
        {"log_sequence_separator", F::Core, Kind::Sync, Lane::Worker, E::App, {}},
        {"init_database", F::Storage, Kind::Async, Lane::Worker, E::Text, {}},
        {"apply_is_enabled_migration", F::Storage, Kind::Async, Lane::Worker, E::Text, {}},
        {"get_database_path", F::Storage, Kind::Async, Lane::Worker, E::None, {}},
        {"check_legacy_data_exists", F::Storage, Kind::Async, Lane::Worker, E::None, {}},
        {"migrate_settings_from_localstorage", F::Storage, Kind::Async, Lane::Worker, E::Command, {{"legacySettings", A::Text, false}}},
        {"migrate_scheduler_data", F::History, Kind::Async, Lane::Worker, E::Text, {{"legacySchedulerState", A::Text, false}, {"legacyExecutionHistory", A::Text, false}}},
        {"get_setting", F::Storage, Kind::Async, Lane::Worker, E::Command, {{"key", A::Text, false}}},
        {"set_setting", F::Storage, Kind::Async, Lane::Worker, E::Command, {{"key", A::Text, false}, {"value", A::Text, false}}},
        {"get_all_settings", F::Storage, Kind::Async, Lane::Worker, E::Command, {}},
        {"get_all_global_variables", F::Storage, Kind::Async, Lane::Worker, E::Command, {}},
        {"create_global_variable", F::Storage, Kind::Async, Lane::Worker, E::Command, {{"name", A::Text, false}, {"value", A::Text, false}}},
        {"update_global_variable", F::Storage, Kind::Async, Lane::Worker, E::Command, {{"id", A::Text, false}, {"name", A::Text, false}, {"value", A::Text, false}}},
        {"delete_global_variable", F::Storage, Kind::Async, Lane::Worker, E::Command, {{"id", A::Text, false}}},
        {"create_macro", F::Macros, Kind::Async, Lane::Worker, E::Command, {{"macroData", A::Record, false}}},
        {"update_macro", F::Macros, Kind::Async, Lane::Worker, E::Command, {{"macroData", A::Record, false}}},
        {"delete_macro", F::Macros, Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}}},
        {"duplicate_macro", F::Macros, Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}, {"duplicateName", A::Text, false}}},
        {"get_all_macros", F::Macros, Kind::Async, Lane::Worker, E::Command, {}},
        {"get_macro_with_actions", F::Macros, Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}}},
        {"update_macro_shortcut", F::Macros, Kind::Async, Lane::Worker, E::Command, {{"params", A::Record, false}}},
        {"update_macro_icon", F::Macros, Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}, {"iconName", A::Text, false}, {"iconColor", A::Text, false}}},
        {"save_macro_actions", F::Macros, Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}, {"actions", A::RecordList, false}}},
        {"save_macro_with_actions", F::Macros, Kind::Async, Lane::Worker, E::Command, {{"macroData", A::Record, false}, {"actions", A::RecordList, false}}},
        {"export_macro_to_json", F::Macros, Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}}},
        {"export_multiple_macros_to_json", F::Macros, Kind::Async, Lane::Worker, E::Command, {{"macroIds", A::TextList, false}}},
        {"import_macro_from_json", F::Macros, Kind::Async, Lane::Worker, E::Command, {{"jsonContent", A::Text, false}}},
        {"import_multiple_macros_from_json", F::Macros, Kind::Async, Lane::Worker, E::Command, {{"jsonContent", A::Text, false}}},
        {"execute_macro_file", F::MacroExecutor, Kind::Sync, Lane::Worker, E::App, {{"filePath", A::Text, false}}},
        {"execute_macro_actions", F::MacroExecutor, Kind::Sync, Lane::Worker, E::App, {{"actions", A::RecordList, false}}},
        {"execute_macro_actions_from_editor", F::MacroExecutor, Kind::Async, Lane::Worker, E::Command, {{"actions", A::RecordList, false}, {"macroId", A::Text, true}, {"macroName", A::Text, true}}},
        {"execute_macro_by_id", F::MacroExecutor, Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}, {"executionId", A::Text, true}}},
        {"execute_macro_by_id_async", F::MacroExecutor, Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}}},
        {"execute_macro_by_id_no_history", F::MacroExecutor, Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}}},
        {"get_file_line_count", F::FileManager, Kind::Async, Lane::Worker, E::Command, {{"filePath", A::Text, false}}},
        {"list_recent_macro_files", F::FileManager, Kind::Async, Lane::Worker, E::None, {}},
        {"left_click", F::Mouse, Kind::Sync, Lane::Worker, E::App, {{"x", A::Int32, false}, {"y", A::Int32, false}}},
        {"right_click", F::Mouse, Kind::Sync, Lane::Worker, E::App, {{"x", A::Int32, false}, {"y", A::Int32, false}}},
        {"middle_click", F::Mouse, Kind::Sync, Lane::Worker, E::App, {{"x", A::Int32, false}, {"y", A::Int32, false}}},
        {"click_at_position", F::Mouse, Kind::Sync, Lane::Worker, E::App, {{"x", A::Int32, false}, {"y", A::Int32, false}}},
        {"move_mouse_to", F::Mouse, Kind::Sync, Lane::Worker, E::App, {{"x", A::Int32, false}, {"y", A::Int32, false}}},
        {"execute_mouse_click", F::Mouse, Kind::Sync, Lane::Worker, E::App, {{"parameters", A::Record, false}}},
        {"execute_mouse_movement", F::Mouse, Kind::Sync, Lane::Worker, E::App, {{"parameters", A::Record, false}}},
        {"get_current_mouse_position", F::Mouse, Kind::Sync, Lane::Worker, E::App, {}},
        {"get_screen_configuration", F::ScreenInfo, Kind::Async, Lane::Worker, E::Command, {}},
        {"get_running_processes", F::System, Kind::Async, Lane::Worker, E::None, {}},
        {"execute_system_action", F::System, Kind::Async, Lane::Worker, E::Command, {{"params", A::Record, false}}},
        {"execute_system_navigation", F::System, Kind::Async, Lane::Worker, E::Command, {{"params", A::Record, false}}},
        {"execute_application_launch", F::Application, Kind::Async, Lane::Worker, E::Command, {{"params", A::Record, false}}},
        {"search_application_path", F::Application, Kind::Async, Lane::Worker, E::Command, {{"processName", A::Text, false}}},
        {"execute_macro_graph_from_editor", F::GraphExecutor, Kind::Async, Lane::Worker, E::Command, {{"graph", A::Record, false}, {"macroId", A::Text, true}, {"macroName", A::Text, true}}},
        {"capture_screen_area", F::Mouse, Kind::Sync, Lane::Worker, E::App, {{"parameters", A::Record, false}}},
        {"execute_conditional_click", F::Mouse, Kind::Sync, Lane::Worker, E::App, {{"parameters", A::Record, false}}},
        {"extract_text_from_image", F::Ocr, Kind::Sync, Lane::Apart, E::App, {{"parameters", A::Record, false}}},
        {"get_available_languages", F::Ocr, Kind::Sync, Lane::Worker, E::App, {}},
        {"download_language_model", F::Ocr, Kind::Async, Lane::Worker, E::App, {{"languageCode", A::Text, false}}},
        {"execute_image_recognition_click", F::ImageRecognition, Kind::Async, Lane::Worker, E::App, {{"parameters", A::Record, false}}},
        {"capture_point_with_selection", F::AreaCapture, Kind::Async, Lane::Worker, E::Command, {}},
        {"capture_area_with_selection", F::AreaCapture, Kind::Async, Lane::Worker, E::Command, {}},
        {"start_recording", F::Recorder, Kind::Async, Lane::Worker, E::Command, {{"withMovements", A::Bool, false}}},
        {"request_stop_recording", F::Recorder, Kind::Async, Lane::Worker, E::Command, {}},
        {"stop_recording", F::Recorder, Kind::Async, Lane::Worker, E::Command, {}},
        {"save_pending_recording", F::Recorder, Kind::Async, Lane::Worker, E::Command, {{"name", A::Text, false}}},
        {"discard_pending_recording", F::Recorder, Kind::Sync, Lane::Worker, E::None, {}},
        {"show_recording_overlay", F::Recorder, Kind::Async, Lane::Worker, E::Command, {{"duration", A::UInt64, false}, {"actionCount", A::UInt64, false}}},
        {"update_recording_overlay", F::Recorder, Kind::Async, Lane::Worker, E::Command, {{"duration", A::UInt64, false}, {"actionCount", A::UInt64, false}}},
        {"hide_recording_overlay", F::Recorder, Kind::Async, Lane::Worker, E::None, {}},
        {"create_scheduled_task", F::History, Kind::Async, Lane::Worker, E::Command, {{"task", A::Record, false}}},
        {"update_scheduled_task", F::History, Kind::Async, Lane::Worker, E::Command, {{"task", A::Record, false}}},
        {"delete_scheduled_task", F::History, Kind::Async, Lane::Worker, E::Command, {{"taskId", A::Text, false}}},
        {"get_all_scheduled_tasks", F::History, Kind::Async, Lane::Worker, E::Command, {}},
        {"save_execution_history", F::History, Kind::Async, Lane::Worker, E::Command, {{"taskId", A::Text, false}, {"taskName", A::Text, false}, {"macroFilePath", A::Text, false}, {"macroName", A::Text, false}, {"timestamp", A::Int64, false}, {"success", A::Bool, false}, {"executionCount", A::Int64, false}, {"errorMessage", A::Text, true}, {"failedActionId", A::Text, true}, {"failedActionIndex", A::Int64, true}, {"errorCategory", A::Text, true}, {"successfulActionCount", A::Int64, true}}},
        {"get_execution_history", F::History, Kind::Async, Lane::Worker, E::Command, {}},
        {"get_filtered_execution_history", F::History, Kind::Async, Lane::Worker, E::Command, {{"days", A::Int32, true}, {"successFilter", A::Bool, true}, {"macroNameFilter", A::Text, true}, {"limit", A::Int32, true}, {"offset", A::Int32, true}}},
        {"get_macro_execution_history", F::History, Kind::Async, Lane::Worker, E::Command, {{"macroId", A::Text, false}, {"limit", A::Int32, true}}},
        {"delete_execution_entry", F::History, Kind::Async, Lane::Worker, E::Command, {{"id", A::Int64, false}}},
        {"get_execution_steps", F::History, Kind::Async, Lane::Worker, E::Command, {{"executionId", A::Int64, false}}},
        {"get_execution_durations", F::History, Kind::Async, Lane::Worker, E::Command, {{"executionIds", A::Int64List, false}}},
        {"get_last_execution_by_macro", F::History, Kind::Async, Lane::Worker, E::Command, {}},
        {"get_last_execution_by_task_id", F::History, Kind::Async, Lane::Worker, E::Command, {}},
        {"get_execution_stats", F::History, Kind::Async, Lane::Worker, E::Command, {{"days", A::Int32, true}}},
        {"get_execution_trends", F::History, Kind::Async, Lane::Worker, E::Command, {{"days", A::Int32, false}}},
        {"get_macro_usage_stats", F::History, Kind::Async, Lane::Worker, E::Command, {{"limit", A::Int32, true}}},
        {"insert_test_execution_data", F::History, Kind::Async, Lane::Worker, E::Command, {}},
        {"clear_test_execution_data", F::History, Kind::Async, Lane::Worker, E::Command, {}},
        {"show_main_window", F::Window, Kind::Sync, Lane::Ui, E::Text, {}},
        {"hide_main_window", F::Window, Kind::Sync, Lane::Ui, E::Text, {}},
        {"is_tray_available", F::Window, Kind::Sync, Lane::Ui, E::None, {}},
        {"minimize_main_window", F::Window, Kind::Sync, Lane::Ui, E::Text, {}},
        {"toggle_main_window_maximized", F::Window, Kind::Sync, Lane::Ui, E::Text, {}},
        {"start_main_window_dragging", F::Window, Kind::Sync, Lane::Ui, E::Text, {}},
        {"request_main_window_close", F::Window, Kind::Sync, Lane::Ui, E::Text, {}},
        {"quit_velto", F::AppLifecycle, Kind::Sync, Lane::Ui, E::None, {}},
        {"show_macro_overlay", F::Window, Kind::Sync, Lane::Ui, E::Text, {{"focus", A::Bool, true}}},
        {"hide_macro_overlay", F::Window, Kind::Sync, Lane::Ui, E::Text, {}},
        {"toggle_macro_overlay", F::Window, Kind::Sync, Lane::Ui, E::Text, {}},
        {"is_macro_overlay_visible", F::Window, Kind::Sync, Lane::Ui, E::None, {}},
        {"set_macro_overlay_position", F::Window, Kind::Sync, Lane::Ui, E::Text, {{"position", A::Text, false}}},
        {"stop_macro_execution", F::Core, Kind::Sync, Lane::Quick, E::Text, {{"executionId", A::Text, false}}},
        {"list_active_executions", F::Core, Kind::Sync, Lane::Quick, E::None, {}},
        {"take_pending_macro_launch", F::Core, Kind::Sync, Lane::Quick, E::None, {}},
        {"create_macro_desktop_shortcut", F::AppLifecycle, Kind::Sync, Lane::Worker, E::Text, {{"macroId", A::Text, false}, {"macroName", A::Text, false}, {"showOverlay", A::Bool, false}, {"iconColor", A::Text, true}, {"iconGlyph", A::Text, true}}},
        {"register_native_shortcut", F::NativeShortcuts, Kind::Sync, Lane::Worker, E::App, {{"shortcut", A::Text, false}, {"filePath", A::Text, false}, {"fileName", A::Text, false}, {"executionMode", A::Text, true}, {"targetKind", A::Text, true}}},
        {"add_shortcut_target", F::NativeShortcuts, Kind::Sync, Lane::Worker, E::App, {{"shortcut", A::Text, false}, {"filePath", A::Text, false}, {"fileName", A::Text, false}, {"executionMode", A::Text, true}, {"targetKind", A::Text, true}}},
        {"unregister_native_shortcut", F::NativeShortcuts, Kind::Sync, Lane::Worker, E::App, {{"shortcut", A::Text, false}}},
        {"configure_overlay_shortcut", F::NativeShortcuts, Kind::Sync, Lane::Worker, E::App, {{"shortcut", A::Text, true}, {"previousShortcut", A::Text, true}}},
        {"find_shortcut_owners", F::NativeShortcuts, Kind::Sync, Lane::Worker, E::App, {{"shortcut", A::Text, false}}},
        {"test_native_shortcut", F::NativeShortcuts, Kind::Sync, Lane::Worker, E::App, {{"shortcut", A::Text, false}}},
        {"list_native_shortcuts", F::NativeShortcuts, Kind::Sync, Lane::Worker, E::App, {}},
        {"suspend_native_shortcuts", F::NativeShortcuts, Kind::Sync, Lane::Worker, E::App, {}},
        {"resume_native_shortcuts", F::NativeShortcuts, Kind::Sync, Lane::Worker, E::App, {}},
        {"get_launch_at_startup", F::Startup, Kind::Sync, Lane::Worker, E::Text, {}},
        {"set_launch_at_startup", F::Startup, Kind::Sync, Lane::Worker, E::Text, {{"enabled", A::Bool, false}, {"minimized", A::Bool, false}}},
        {"read_logs", F::Support, Kind::Sync, Lane::Worker, E::Text, {}},
        {"open_logs_folder", F::Support, Kind::Sync, Lane::Worker, E::Text, {}},
        {"log_frontend_error", F::Support, Kind::Sync, Lane::Worker, E::None, {{"context", A::Text, true}, {"message", A::Text, false}}},
        {"get_diagnostic_report", F::Support, Kind::Sync, Lane::Worker, E::Text, {}},
        {"check_for_update", F::AppUpdate, Kind::Async, Lane::Worker, E::Command, {}},
        {"install_update", F::AppUpdate, Kind::Async, Lane::Worker, E::Command, {}},
        {"open_recording_countdown", F::Window, Kind::Async, Lane::Worker, E::Text, {{"hwnd", A::Text, true}}},
        {"show_recording_countdown", F::Window, Kind::Async, Lane::Worker, E::Text, {}},
        {"close_recording_countdown", F::Window, Kind::Async, Lane::Worker, E::Text, {}},
        {"open_recording_panel", F::Window, Kind::Async, Lane::Worker, E::Text, {{"hwnd", A::Text, true}}},
        {"close_recording_panel", F::Window, Kind::Async, Lane::Worker, E::Text, {}},
        {"display_notification", F::Notifications, Kind::Async, Lane::Worker, E::Command, {{"params", A::Record, false}}},
        {"preview_notification_sound", F::Notifications, Kind::Async, Lane::Worker, E::Command, {{"soundType", A::Text, false}}},
        {"load_notification_image_preview", F::Notifications, Kind::Async, Lane::Worker, E::Command, {{"imagePath", A::Text, false}}},
        {"find_user_files", F::Notifications, Kind::Async, Lane::Worker, E::None, {}},
    };
    // clang-format on
    return table;
}

// Gives the table's own row, not a copy: the caller must not free it and may hold it until exit.
// Matching is exact and case-sensitive, so "get_setting" is found while "Get_Setting" and an empty
// name give null.
const CommandSpec* find_command_spec(std::string_view name) {
    // The lambda runs once, during the static's initialization, which the language makes safe when
    // several threads arrive together; later calls only read the finished map. Because it calls
    // command_specs() first, the table is complete before the index and is destroyed after it.
    static const auto index = [] {
        // The keys are views, so no name is copied; this holds only while the text behind each
        // row's name outlives the map.
        std::unordered_map<std::string_view, const CommandSpec*> m;
        // The loop must bind by reference: with a copy, &spec would be the address of a loop
        // variable that is gone after each pass. If two rows shared a name, emplace would keep the
        // first and the later one could not be reached by lookup.
        for (const auto& spec : command_specs()) m.emplace(spec.name, &spec);
        return m;
    }();
    auto it = index.find(name);
    // An unknown name is an ordinary outcome and not an error here, so callers test for null
    // before reading the row.
    return it == index.end() ? nullptr : it->second;
}

// Names come in table order, unlike a walk over the hashed index. The list is taken from the table
// directly, so a repeated name would appear twice here while lookup finds one row.
const std::vector<std::string_view>& command_names() {
    static const auto names = [] {
        std::vector<std::string_view> v;
        // The size is known, so the list is allocated once.
        v.reserve(command_specs().size());
        for (const auto& spec : command_specs()) v.push_back(spec.name);
        return v;
    }();
    // A reference to the static list, shared by all callers and valid until exit.
    return names;
}

// Asks the same index as the lookup, so a name accepted here is sure to have a row.
bool is_command_name(std::string_view name) { return find_command_spec(name) != nullptr; }

}  // namespace velto::dispatch
