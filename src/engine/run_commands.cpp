/*
 * Binds the command names that start macro runs to the functions that carry them out. Each handler
 * builds its services from the command's context at the time of the call and passes its arguments
 * on, so the handlers keep no state between commands. Only the editor's command brings its own
 * actions; the others name a stored macro.
 */
#include "engine/run_commands.hpp"

#include "core/json_read.hpp"
#include "engine/by_id_runs.hpp"
#include "engine/editor_runs.hpp"

namespace velto::engine {
namespace {

// One element of the editor's "actions" argument, read by the engine's own action reader.
struct SentAction {
    // The wrapper gives list elements a type of their own, which lets a Reader be specialised for
    // them without claiming MacroAction itself.
    MacroAction action;
};

}  // namespace
}  // namespace velto::engine

namespace velto::core::json_read {
// Stands before register_run_commands because a specialisation must be declared before its first
// use would instantiate the general template.
template <>
struct Reader<engine::SentAction> {
    static Read<engine::SentAction> read(const nlohmann::json& v) {
        auto action = engine::read_action(v);
        if (!action) return std::unexpected(std::move(action.error()));
        return engine::SentAction{std::move(*action)};
    }
};
}  // namespace velto::core::json_read

namespace velto::engine {

using dispatch::CommandContext;

void register_run_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::MacroExecutor);

    registry.add("execute_macro_actions_from_editor",
                 [](CommandContext& ctx, const std::vector<SentAction>& sent, const std::optional<std::string>& macro_id,
                    const std::optional<std::string>& macro_name) -> std::expected<void, core::CommandError> {
                     std::vector<MacroAction> actions;
                     actions.reserve(sent.size());
                     // The arguments arrive as const, so the actions are copied out of their
                     // wrappers; the finished list is then moved on.
                     for (const SentAction& s : sent) actions.push_back(s.action);
                     return execute_macro_actions_from_editor(run_services(ctx), std::move(actions), macro_id, macro_name);
                 });

    registry.add("execute_macro_by_id",
                 [](CommandContext& ctx, const std::string& macro_id, const std::optional<std::string>& execution_id) {
                     return execute_macro_by_id(run_services(ctx), macro_id, execution_id);
                 });

    registry.add("execute_macro_by_id_async", [](CommandContext& ctx, const std::string& macro_id) {
        return execute_macro_by_id_async(run_services(ctx), macro_id);
    });

    registry.add("execute_macro_by_id_no_history", [](CommandContext& ctx, const std::string& macro_id) {
        return execute_macro_by_id_no_history(run_services(ctx), macro_id);
    });
}

}  // namespace velto::engine
