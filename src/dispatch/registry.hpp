#pragma once
// The command table: every program command the page can invoke, by name, with how it runs
// and its body. Each command family registers its own entries (register_<family>_commands).

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velto {
class App;
class ExecutionManager;
class PendingDesktopLaunch;
class NativeShortcutManager;
class PendingUpdate;
}  // namespace velto

namespace velto::dispatch {

// One reply value, either way: the result JSON, or the error value exactly as the page must see it.
using Reply = std::expected<nlohmann::ordered_json, nlohmann::ordered_json>;

struct CommandContext {  // what a body may be given besides its sent arguments
    App& app;            // windows, events, paths, the shell's services
    ExecutionManager& executions;
    PendingDesktopLaunch& pending_launch;
    NativeShortcutManager& shortcuts;
    PendingUpdate& pending_update;
};

enum class Kind { Sync, Async };
// Where a synchronous body runs: the sync lane (one worker, arrival order) or the UI thread
// (the window commands). Asynchronous bodies always run on the command pool.
enum class Lane { Worker, Ui };

using Body = std::function<Reply(const nlohmann::json& args, CommandContext&)>;

struct Entry {
    std::string name;
    Kind kind;
    Lane lane;
    Body body;
};

class Registry {
public:
    // Adds or replaces the entry of a command. Names outside the program's command list
    // are a programming error and throw std::logic_error.
    void add(std::string_view name, Kind kind, Body body, Lane lane = Lane::Worker);
    const Entry* find(std::string_view name) const;
    std::size_t size() const { return entries_.size(); }
    std::vector<std::string> names() const;

private:
    std::unordered_map<std::string, Entry> entries_;
};

// The names of all program commands, in table order.
const std::vector<std::string_view>& command_names();
bool is_command_name(std::string_view name);

}  // namespace velto::dispatch
