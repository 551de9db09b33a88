#pragma once
// The program's command list, the one source of what each command is: its name, the family
// that owns its body, how it runs, the sent arguments in reading order with their JSON
// types, and the type of its error value.

#include <cstdint>
#include <string_view>
#include <vector>

namespace velto::dispatch {

enum class Kind { Sync, Async };

// Where a synchronous body runs: the sync lane (one worker, arrival order), the UI thread
// (the window commands), or the quick lane: one worker of its own, in arrival order, for
// the few commands that must answer while the sync lane runs a whole macro (a stop, the
// list of runs, the pending launch), or apart: on the command pool, each call on a thread
// of its own, for a slow body that must not hold up the sync lane (a text recognition).
// Asynchronous bodies always run on the command pool.
enum class Lane { Worker, Ui, Quick, Apart };

// How a command's failure reaches the page.
enum class ErrorType {
    Command,  // {"category", "message"}
    App,      // the externally tagged AppError object
    Text,     // a JSON string
    None,     // the body cannot fail
};

// The command modules; each registers the bodies of its own rows.
enum class Family : std::uint8_t {
    Core,           // execution registry, pending launch, log separator
    Storage,        // database, settings, global variables, the earlier settings' import
    Macros,         // the macro library, export and import
    MacroExecutor,  // macro runs
    FileManager,    // macro files
    Mouse,
    ScreenInfo,
    System,       // window actions, navigation, window and process list
    Application,  // application launch
    GraphExecutor,
    ImageRecognition,
    Ocr,
    AreaCapture,  // area and point selection
    Recorder,
    History,       // scheduled tasks, execution history and statistics, the earlier scheduler's import
    Window,        // main window, overlay, recording countdown and panel
    AppLifecycle,  // quitting, desktop shortcut files
    NativeShortcuts,
    Startup,  // launch at login
    Support,  // logs, page errors, diagnostic report
    AppUpdate,
    Notifications,
};

// "storage", "macro_executor", …
std::string_view family_name(Family family);

enum class ArgType {
    Text,
    Bool,
    Int32,
    Int64,
    UInt64,
    TextList,
    Int64List,
    Record,      // a named record, read by its owner's reader
    RecordList,  // a list of such records
};

struct ArgSpec {
    std::string_view key;
    ArgType type;
    bool optional;
};

struct CommandSpec {
    std::string_view name;
    Family family;
    Kind kind;
    Lane lane;
    ErrorType error;
    std::vector<ArgSpec> args;
};

// All commands, in table order.
const std::vector<CommandSpec>& command_specs();
const CommandSpec* find_command_spec(std::string_view name);

const std::vector<std::string_view>& command_names();
bool is_command_name(std::string_view name);

}  // namespace velto::dispatch
