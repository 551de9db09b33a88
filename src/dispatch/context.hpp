#pragma once
// What a command body is given: its argument reader and the context, and what it answers.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velto::core {
class App;
class ExecutionManager;
class PendingDesktopLaunch;
class NativeShortcutManager;
class PendingUpdate;
}  // namespace velto::core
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
    core::App& app;  // windows, events, paths, the shell's services
    core::ExecutionManager& executions;
    core::PendingDesktopLaunch& pending_launch;
    core::NativeShortcutManager& shortcuts;
    core::PendingUpdate& pending_update;
    platform::Platform& platform;        // the operating-system interfaces
    const engine::Catalogue& catalogue;  // action type → arm, for every run a body starts
    storage::AppDatabase& database;
};

using Body = std::function<Reply(const Args& args, CommandContext&)>;

// One value of a record as the reply holds it: null, a boolean, an integer, a number or a
// text (which the table's owner keeps alive).
using Cell = std::variant<std::nullptr_t, bool, std::int64_t, double, std::string_view>;

// An array of records that share their members, read a record at a time from what the
// command holds instead of built as JSON values: a macro of 100,000 actions is over a
// million values, and building, writing and freeing them cost the shell more than the rest
// of the read (bench/macro_page.sh).
struct RecordTable {
    std::vector<std::string> columns;  // the members of every record, in order
    std::size_t rows = 0;
    // Fills out[0 .. columns.size()) with the values of record `row`.
    std::function<void(std::size_t row, Cell* out)> read;
    std::shared_ptr<const void> keep;  // what the texts of the cells point into
};

// A reply value of which one member holds a RecordTable: `value` is an object whose member
// `member` stands (as null) where the array of records goes. The bridge writes it out as it
// would the value with the array built in (app/bridge/protocol.hpp).
struct StreamedReply {
    nlohmann::ordered_json value;
    std::string member;
    RecordTable records;

    // The reply value with the array built in, as the command's ordinary body answers it.
    nlohmann::ordered_json built() const;
};

// The form of a read-only command's body that may answer a StreamedReply; nothing when it
// cannot, and the command's ordinary body then answers (so it may run after this one).
using StreamBody = std::function<std::optional<std::shared_ptr<const StreamedReply>>(const Args& args, CommandContext&)>;

}  // namespace velto::dispatch
