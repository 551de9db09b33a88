/*
 * Runs a stored macro on behalf of an action in another one. The target's id and the chain of
 * callers come from the action's parameters; the chain is checked and extended before the target
 * is loaded, then passed on to the graph runner or written into the target's own actions. The
 * outcome is finally turned into an answer for the calling action, with a stop kept apart from a
 * failure.
 */
#include "engine/nested_call.hpp"

#include <fmt/format.h>

#include "core/text.hpp"
#include "engine/run_loop.hpp"

namespace velto::engine {
namespace {

ReferenceResult refuse(std::string message) { return {std::unexpected(macro_reference_error(std::move(message)))}; }

// The target's id: "macroId" when present (then it must be text), else "macro_id".
std::optional<std::string> target_id(const nlohmann::json& params) {
    // "macro_id" is consulted only when "macroId" is absent: {"macroId": 5, "macro_id": "A"} names
    // no target.
    auto it = params.find("macroId");
    if (it == params.end()) it = params.find("macro_id");
    if (it == params.end() || !it->is_string()) return std::nullopt;
    const std::string_view id = core::trim_unicode_whitespace(it->get_ref<const std::string&>());
    if (id.empty()) return std::nullopt;
    return std::string(id);
}

}  // namespace

ReferenceResult execute_referenced_macro_action(const MacroAction& action, RunContext& context,
                                                std::optional<std::string_view> containing_macro_id) {
    if (!context.load_macro) return refuse("Running another macro requires an application context");
    const auto target = target_id(action.parameters);
    if (!target) return refuse("No target macro was selected");

    CallStack stack = read_macro_call_stack(action.parameters);
    // When A calls B and the action carries no stack, this makes it [A], and extending gives [A,
    // B]. A call from B back to A is then refused as "A -> B -> A".
    if (stack.empty() && containing_macro_id) stack.emplace_back(*containing_macro_id);
    auto extended = extend_macro_call_stack(std::move(stack), *target);
    if (!extended) return {std::unexpected(std::move(extended.error()))};

    // Comes after the stack check, so a recursive call is refused without loading anything.
    auto loaded = context.load_macro(*target);
    if (!loaded) return refuse(fmt::format("Unable to load referenced macro '{}': {}", *target, loaded.error().message));
    const std::string& name = loaded->macro_info.name;

    RunResult run = [&]() -> RunResult {
        // The mere presence of a graph decides; the stored action rows are then not used.
        if (loaded->macro_info.graph_json) {
            if (!context.run_graph)
                return std::unexpected(macro_reference_error(
                    fmt::format("Referenced macro '{}' is a graph macro, and graph runs are not available yet", name)));
            return context.run_graph(GraphCall{*target, name, *loaded->macro_info.graph_json, *extended}, context);
        }
        std::vector<MacroAction> actions = actions_from_rows(loaded->actions);
        // The called actions carry the chain onward. Without it, a further call among them would
        // start from an empty stack and recursion would go unnoticed.
        inject_macro_call_stack(actions, *extended);
        return run_actions(std::move(actions), context);
    }();

    if (!run) return {std::unexpected(std::move(run.error()))};
    if (run->success)
        return {core::CommandResponse::make_success(core::ActionType::SystemActions,
                                                    fmt::format("Referenced macro '{}' completed", name))};
    // The failing action's error goes up unchanged, whatever the depth: its text once, its
    // category kept.
    if (run->error && !run->was_stopped()) return {std::unexpected(*run->error)};
    std::string message = run->error_message ? *run->error_message : fmt::format("Referenced macro '{}' failed", name);
    // The error is worded as a reference error even for a stop, so the flag is what tells the
    // caller to end as stopped.
    return {std::unexpected(macro_reference_error(std::move(message))), run->was_stopped()};
}

core::AppError invalid_referenced_graph_error(std::string_view macro_name, std::string_view reason) {
    return macro_reference_error(fmt::format("Invalid graph in referenced macro '{}': {}", macro_name, reason));
}

}  // namespace velto::engine
