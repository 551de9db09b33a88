/*
 * Binds macro files and plain action lists to named commands. A run handler turns the command
 * context into a run setup, calls the matching run and converts its answer or error for the reply.
 * The action list needs one extra step: a Reader specialization lets the generic argument reading
 * call the engine's own action reader, so a malformed list comes back as an argument error.
 */
#include "engine/file_commands.hpp"

#include <fmt/format.h>

#include "core/json_text.hpp"
#include "engine/file_runs.hpp"

namespace velto::engine {
namespace {

// The "actions" argument, read by the action reader so that the argument error carries its
// message (a missing field, a value of the wrong type) under the command's and key's names.
struct ActionList {
    std::vector<MacroAction> actions;
};

}  // namespace
}  // namespace velto::engine

namespace velto::core::json_read {
// The specialization has to stand in the template's own namespace and ahead of the first use of
// get<ActionList>, which is why the engine namespace is closed and opened again.
template <>
struct Reader<engine::ActionList> {
    static Read<engine::ActionList> read(const nlohmann::json& v) {
        auto actions = engine::read_actions(v);
        if (!actions) return std::unexpected(std::move(actions.error()));
        return engine::ActionList{std::move(*actions)};
    }
};
}  // namespace velto::core::json_read

namespace velto::engine {
namespace {

using dispatch::CommandContext;
using dispatch::map_result;
using dispatch::Reply;
using nlohmann::ordered_json;

SyncRunSetup setup_of(CommandContext& ctx) { return SyncRunSetup{ctx.catalogue, &ctx.platform, nullptr, &ctx.executions}; }

Reply reply_of(std::expected<core::CommandResponse, core::AppError> result) {
    if (!result) return std::unexpected(ordered_json(result.error().to_json()));
    return result->to_json();
}

}  // namespace

// Counts the elements of the top-level "actions" array, not lines of text: {"actions": [{}, {}]}
// gives 2. An unreadable file or invalid JSON is an error, while valid JSON without such an array
// gives 0. The elements themselves are not checked.
std::expected<std::uint64_t, core::CommandError> file_line_count(const std::string& file_path) {
    auto text = read_macro_file_text(file_path);
    if (!text)
        return std::unexpected(core::CommandError::from_text(fmt::format("Error while reading file: {}", text.error())));
    auto value = core::parse_json_text(*text);
    if (!value)
        return std::unexpected(core::CommandError::from_text(fmt::format("Error while parsing JSON: {}", value.error())));
    if (!value->is_object()) return 0;
    const auto actions = value->find("actions");
    if (actions == value->end() || !actions->is_array()) return 0;
    return actions->size();
}

void register_file_commands(dispatch::CommandSet& commands) {
    dispatch::Registry runs = commands.registry(dispatch::Family::MacroExecutor);

    runs.add("execute_macro_file", [](CommandContext& ctx, const std::string& file_path) {
        return map_result(execute_macro_file(file_path, setup_of(ctx)),
                          [](const core::CommandResponse& response) { return response.to_json(); });
    });

    // Raw arguments are taken here so that the list can be read under its key by the Reader above.
    runs.add("execute_macro_actions", [](const dispatch::Args& args, CommandContext& ctx) -> Reply {
        VELTO_ARG(list, args.get<ActionList>("actions"));
        return reply_of(execute_macro_actions(list.actions, setup_of(ctx)));
    });

    dispatch::Registry files = commands.registry(dispatch::Family::FileManager);

    files.add("get_file_line_count",
              [](CommandContext&, const std::string& file_path) { return file_line_count(file_path); });

    // The page keeps its own list of recent files; there is none here.
    files.add("list_recent_macro_files", [](CommandContext&) { return std::vector<std::string>{}; });
}

}  // namespace velto::engine
