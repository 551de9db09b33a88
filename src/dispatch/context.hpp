#pragma once
// What a command body is given: its argument reader and the context, and what it answers.

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>

namespace velto {
class App;
class ExecutionManager;
class PendingDesktopLaunch;
class NativeShortcutManager;
class PendingUpdate;
}  // namespace velto
namespace velto::platform {
struct Platform;
}
namespace velto::storage {
class AppDatabase;
}
namespace velto::engine {
class Catalogue;
}

namespace velto::dispatch {

class Args;

// One reply value, either way: the result JSON, or the error value exactly as the page must see it.
using Reply = std::expected<nlohmann::ordered_json, nlohmann::ordered_json>;

// Everything a body may use besides its sent arguments; bodies reach nothing through globals,
// so tests hand them fakes and a temporary database.
struct CommandContext {
    App& app;  // windows, events, paths, the shell's services
    ExecutionManager& executions;
    PendingDesktopLaunch& pending_launch;
    NativeShortcutManager& shortcuts;
    PendingUpdate& pending_update;
    platform::Platform& platform;        // the operating-system interfaces
    const engine::Catalogue& catalogue;  // action type → arm, for every run a body starts
    storage::AppDatabase& database;
};

using Body = std::function<Reply(const Args& args, CommandContext&)>;

}  // namespace velto::dispatch
