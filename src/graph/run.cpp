/*
 * Executes a graph macro by following edges from its "start" node, one node per cycle, until an
 * output has no edge, a stop node is met, something fails or the run is cancelled.
 * execute_macro_graph validates first, then builds the GraphRuntime that answers lookups and holds
 * variables, and hands both to a Walk. The type of a node decides which output handle is followed
 * next. An if node sends control through run_chain, a second loop that shares the step limit, the
 * executed count and the step list with the main one. Failures at a node become an outcome with
 * its steps, while the step limit in the main loop and a failed variable store end the run as a
 * plain error.
 */
#include "graph/run.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <unordered_map>

#include "core/logging.hpp"
#include "engine/call_stack.hpp"
#include "engine/catalogue.hpp"
#include "engine/events.hpp"
#include "engine/nested_call.hpp"
#include "engine/repetition.hpp"
#include "graph/checks.hpp"
#include "graph/runtime.hpp"
#include "storage/variables.hpp"

namespace velto::graph {
namespace {

using engine::ActionResult;
using engine::CancelToken;
using engine::ExecutionStep;
using engine::MacroAction;
using engine::RunContext;
using engine::RunOutcome;
using engine::RunResult;

constexpr std::string_view kStopFailureText = "Macro execution stopped with a failure outcome";

// The flag is separate from the result because a stopped nested macro is neither a success nor a
// failure of this node. Walk::run tests it before looking at the result.
struct NodeResult {
    ActionResult result;
    bool stopped = false;  // a macro it called was stopped
};

// Dashes become underscores, so a node typed "run-macro" matches the "run_macro" test in
// execute_action_once. Walk::run compares the node's raw type instead, which is why it lists both
// "set_variable" and "set-variable".
MacroAction action_of(const GraphNode& node) {
    MacroAction a;
    a.id = node.id;
    a.action_type = node.type;
    std::replace(a.action_type.begin(), a.action_type.end(), '-', '_');
    a.parameters = node.parameters;
    a.repeat_count = node.repeat_count;
    return a;
}

// One run of the node's action. Waits are slept here, cut short by `waits`.
NodeResult execute_action_once(const MacroAction& action, RunContext& context, const CancelToken& waits,
                               const std::optional<std::string>& macro_id) {
    // Macro calls bypass the catalogue's dispatch because they can answer "stopped" as well as a
    // result. The view made of `macro_id` is valid for the call since the caller owns the string.
    if (action.action_type == "execute_macro" || action.action_type == "run_macro") {
        engine::ReferenceResult r = engine::execute_referenced_macro_action(
            action, context, macro_id ? std::optional<std::string_view>(*macro_id) : std::nullopt);
        return {std::move(r.result), r.stopped};
    }
    if (action.action_type == "wait" || action.action_type == "delay") {
        auto ms = engine::delay_duration_ms(action);
        if (!ms) return {std::unexpected(std::move(ms.error()))};
        core::Logger::log(core::LogCategory::System, fmt::format("Executing delay: {}ms", *ms));
        // The answer of the sleep is ignored: a wait cut short still reports success. Both callers
        // up the line test the cancel token right after the action, and that is where the stop is
        // noticed.
        context.clock().sleep_unless_cancelled(waits, *ms);
        return {core::CommandResponse::make_success(core::ActionType::KeyPress, fmt::format("Delay of {}ms executed", *ms))};
    }
    return {context.catalogue.dispatch(action, context)};
}

// The node's action, run its repeat count (at least once), or until stopped when it
// repeats without end; the pauses between runs are cut short by `waits`, which a stop
// ends without error.
NodeResult execute_action_node(const GraphNode& node, RunContext& context, const CancelToken& waits, bool may_repeat_forever,
                               const std::optional<std::string>& macro_id) {
    // The loop below does the repeating, so what gets executed is the single-repeat form of the
    // action, while the node's own count and parameters steer the loop.
    const MacroAction action = action_of(node);
    const MacroAction single = engine::single_repeat_action(action);
    // An absent count means one run. The wider type leaves the loop counter room beyond any 32-bit
    // count.
    const std::uint64_t runs = std::max<std::uint32_t>(node.repeat_count.value_or(1), 1);
    const bool infinite = may_repeat_forever && engine::is_infinite_repeat(node.parameters, waits.can_cancel());
    NodeResult latest = execute_action_once(single, context, waits, macro_id);
    // The first run is already done, so counting starts at 1: a repeat count of 3 runs again for i
    // = 1 and i = 2, with two pauses. A failed or stopped run ends the repeats, and its result is
    // the one returned.
    for (std::uint64_t i = 1; latest.result && !latest.stopped && (infinite || i < runs); ++i) {
        const std::uint64_t pause = engine::effective_repeat_delay_ms(node.parameters, infinite);
        // Leaves the last good result in place. The caller learns of the stop from the token, not
        // from this result.
        if (!context.clock().sleep_unless_cancelled(waits, pause)) break;
        NodeResult next = execute_action_once(single, context, waits, macro_id);
        latest = std::move(next);
    }
    return latest;
}

// DoesNotHold is a normal answer that leads to the "false" output. A chain that cannot give an
// answer returns an error instead, and that fails the if node.
enum class ChainAnswer { Holds, DoesNotHold, Stopped };

// State of a single run. The outcome takes the step list by move and the counters are never reset,
// so a second run needs a new Walk. `env`, its context and the runtime are held by reference and
// must outlive it.
class Walk {
public:
    Walk(const GraphRunEnv& env, GraphRuntime& runtime) : env_(env), ctx_(env.context), runtime_(runtime) {
        // What a chain's action nodes are given: no cancel token, no events, no nested calls.
        chain_ctx_.emplace(RunContext{ctx_.catalogue});
        chain_ctx_->platform = ctx_.platform;
        chain_ctx_->pacing = ctx_.pacing;
    }

    RunResult run() {
        std::string current = "start";
        // Delay owed before the next enabled node. Delays add up across disabled nodes: an edge of
        // 200 ms into a disabled node whose "next" edge has 300 ms makes one sleep of 500 ms
        // before the node after it. If the path ends on the way, nothing is slept.
        std::uint64_t pending = 0;
        for (;;) {
            if (ctx_.cancel.is_cancelled()) return stopped();
            // Bounds graphs that circle without end. Disabled nodes, the start node and nodes in
            // check chains all count, repeats of one action do not. Exactly kMaxGraphSteps visits
            // are allowed; the next one ends the run with an error that carries no steps.
            if (++step_count_ > kMaxGraphSteps)
                return std::unexpected(core::AppError::input_init(std::string(kStepLimitText)));
            const GraphNode* node = runtime_.find_node(current);
            if (node == nullptr) return completed();  // validation leaves no dangling target

            // A disabled node of any type is passed along its "next" edge and leaves no step.
            // Without such an edge, the run ends here as completed.
            if (!node->is_enabled) {
                const GraphEdge* next = runtime_.find_edge(node->id, "next");
                if (next == nullptr) return completed();
                current = next->target;
                pending += next->delay_ms.value_or(0);
                continue;
            }
            if (pending > 0 && !ctx_.clock().sleep_unless_cancelled(ctx_.cancel, pending)) return stopped();
            pending = 0;

            std::string_view handle = "next";
            const std::string& type = node->type;
            // Nothing to do, but the branch is needed: without it the start node would fall
            // through to the last one and be executed as an action.
            if (type == "start") {
            } else if (type == "if") {
                auto answer = run_chain(node->id);
                if (!answer) {
                    core::Logger::log(core::LogCategory::Error,
                                      fmt::format("Graph execution failed while running the detection chain for node {}: {}",
                                                  node->id, answer.error().to_string()));
                    // The failure is charged to the if node, not to the chain node that caused it.
                    return node_failed(*node, answer.error());
                }
                if (*answer == ChainAnswer::Stopped) return stopped();
                handle = *answer == ChainAnswer::Holds ? "true" : "false";
            } else if (type == "loop") {
                handle = loop_choice(*node) ? "body" : "done";
            } else if (type == "while") {
                // Tested afresh at each arrival, so the body repeats as long as its edges lead
                // back to this node.
                handle = runtime_.evaluate_comparison(node->parameters) ? "body" : "done";
            } else if (type == "stop") {
                // A requested failure builds its outcome by hand: unlike node_failed it emits no
                // event and sets no `error` object. Any outcome text other than "failure" counts
                // as success.
                if (text_parameter(node->parameters, "outcome", "success") == "failure") {
                    record_step_failed(steps_, node->id, std::string(kStopFailureText));
                    RunOutcome o;
                    o.executed_actions = executed_;
                    o.failed_action_id = node->id;
                    o.error_message = std::string(kStopFailureText);
                    o.error_category = std::string(core::category_name(core::ErrorCategory::Unknown));
                    o.steps = std::move(steps_);
                    return o;
                }
                record_step_passed(steps_, node->id, std::nullopt);
                return completed();
            } else if (type == "variable" || type == "set_variable" || type == "set-variable") {
                // Failing to store a global ends the run as an error, so no failed step or event
                // is made for this node.
                if (auto set = set_variable(*node); !set) return std::unexpected(std::move(set.error()));
            } else {
                NodeResult r = execute_action_node(*node, ctx_, ctx_.cancel, true, env_.macro_id);
                // Must precede the result test, or a stop inside a called macro would be handled
                // as this node's success or failure.
                if (r.stopped) return stopped();
                if (!r.result) {
                    core::Logger::log(core::LogCategory::Error, fmt::format("Graph execution failed at node {}: {}",
                                                                            node->id, r.result.error().to_string()));
                    return node_failed(*node, r.result.error());
                }
                // Repeats count singly: a node with a count of 3 adds 3 here, whereas a node in a
                // check chain adds 1.
                executed_ += node->repeat_count.value_or(1);
                // Catches stops that cut a wait or a pause short, since those come back as
                // success. Testing before the step is recorded keeps the interrupted node from
                // being listed as passed.
                if (ctx_.cancel.is_cancelled()) return stopped();
                const GraphEdge* next = runtime_.find_edge(node->id, "next");
                // An action that ends the path still gets its passed step, without an edge. Other
                // nodes with no edge on the chosen output end the run below without one.
                if (next == nullptr) {
                    record_step_passed(steps_, node->id, std::nullopt);
                    return completed();
                }
            }

            const GraphEdge* edge = runtime_.find_edge(node->id, handle);
            if (edge == nullptr) return completed();
            record_step_passed(steps_, node->id, edge->id);
            current = edge->target;
            pending = edge->delay_ms.value_or(0);
        }
    }

private:
    RunOutcome completed() { return RunOutcome::completed(executed_, std::move(steps_)); }
    RunOutcome stopped() { return RunOutcome::stopped(executed_, std::move(steps_)); }

    // The display text is made once, so that the event, the failed step and the outcome all carry
    // the same words. Without a macro id the event's "macroId" is null rather than absent.
    RunOutcome node_failed(const GraphNode& node, const core::AppError& error) {
        const std::string text = error.to_string();
        if (ctx_.events) {
            nlohmann::ordered_json payload;
            payload["macroId"] = env_.macro_id ? nlohmann::ordered_json(*env_.macro_id) : nlohmann::ordered_json(nullptr);
            payload["nodeId"] = node.id;
            payload["errorMessage"] = text;
            engine::emit_event(ctx_.events, engine::kNodeFailedEvent, payload);
        }
        record_step_failed(steps_, node.id, text);
        RunOutcome o;
        o.executed_actions = executed_;
        o.failed_action_id = node.id;
        o.error_message = text;
        o.error_category = std::string(core::category_name(error.category()));
        o.error = error;
        o.steps = std::move(steps_);
        return o;
    }

    // Count mode: "iterations" passes through the body, then "done" once, the count then
    // forgotten so a later arrival counts afresh. Any other mode tests like a while node.
    bool loop_choice(const GraphNode& node) {
        if (text_parameter(node.parameters, "mode", "count") != "count")
            return runtime_.evaluate_comparison(node.parameters);
        // With 2 iterations the first arrival stores 2 and lowers it to 1, the second lowers it to
        // 0, and both take "body"; the third finds 0, erases the entry and takes "done". Erasing
        // is what lets an inner loop run in full on every pass of an outer one.
        auto it = loop_counters_.find(node.id);
        if (it == loop_counters_.end()) it = loop_counters_.emplace(node.id, iterations(node.parameters)).first;
        if (it->second > 0) {
            --it->second;
            return true;
        }
        loop_counters_.erase(it);
        return false;
    }

    // Missing, -1, 2.5 and "3" all give 1. Zero is kept, so such a loop goes straight to "done".
    // `find` relies on the parameters being an object, as the reader ensures.
    static std::uint32_t iterations(const nlohmann::json& params) {
        auto it = params.find("iterations");
        if (it == params.end() || !it->is_number_unsigned()) {
            // A non-negative integer written without sign reads as unsigned; anything else is 1.
            if (it != params.end() && it->is_number_integer() && it->get<std::int64_t>() >= 0)
                return static_cast<std::uint32_t>(it->get<std::int64_t>());
            return 1;
        }
        return static_cast<std::uint32_t>(it->get<std::uint64_t>());
    }

    // Empty parameters or an empty name make the node a no-op that succeeds, and the walk goes on.
    // Any scope other than "global" is treated as local.
    std::expected<void, core::AppError> set_variable(const GraphNode& node) {
        const nlohmann::json& p = node.parameters;
        if (!p.is_object() || p.empty()) return {};
        const std::string scope = text_parameter(p, "scope", "local");
        const std::string name = text_parameter(p, "name");
        std::string value = text_parameter(p, "value");
        if (name.empty()) return {};
        if (scope != "global") {
            runtime_.set_local_variable(name, std::move(value));
            return {};
        }
        // Stored before the run's own copy is changed, so a failed write leaves the old value in
        // memory. Without a database the global lives just as long as the run.
        if (env_.database != nullptr) {
            auto stored = storage::variables::upsert_global_variable_by_name(*env_.database, name, value);
            if (!stored)
                return std::unexpected(
                    invalid_graph(fmt::format("failed to persist global variable '{}': {}", name, stored.error())));
        }
        runtime_.set_global_variable(name, std::move(value));
        return {};
    }

    // The if node's chain, from its "check" edge along "next" edges to the edge back into
    // its "check-end" input. Every enabled node counts as a visit and leaves a passed step;
    // the chain holds when every enabled node answered without error.
    std::expected<ChainAnswer, core::AppError> run_chain(const std::string& if_id) {
        // `arriving` is the edge into the node being handled: its delay is slept before the node
        // runs, and its id goes into the node's step. An if node with nothing on "check" does not
        // hold.
        const GraphEdge* arriving = runtime_.find_edge(if_id, "check");
        if (arriving == nullptr) return ChainAnswer::DoesNotHold;
        for (;;) {
            if (++step_count_ > kMaxGraphSteps)
                return std::unexpected(core::AppError::input_init(std::string(kStepLimitText)));
            const GraphNode* node = runtime_.find_node(arriving->target);
            if (node == nullptr) return ChainAnswer::DoesNotHold;
            const GraphEdge* next = runtime_.find_edge(node->id, "next");
            // Both the target and its handle must match. An edge into the if node by another input
            // does not close the chain.
            const bool closes = next != nullptr && next->target == if_id && next->target_handle == "check-end";

            if (!node->is_enabled) {
                if (next == nullptr) return ChainAnswer::DoesNotHold;
                // Reaching a disabled closing node means that the enabled ones before it
                // succeeded, because an error in any of them would have returned already.
                if (closes) return ChainAnswer::Holds;
                arriving = next;
                continue;
            }
            // A stop reaches a chain's waits as it reaches every other wait of the run.
            const std::uint64_t delay = arriving->delay_ms.value_or(0);
            if (delay > 0 && !ctx_.clock().sleep_unless_cancelled(ctx_.cancel, delay)) return ChainAnswer::Stopped;

            // The chain's context has no cancel token, so the run's own is passed separately for
            // waits and pauses. Endless repeats are switched off here.
            ActionResult answer = is_check_type(node->type)
                                      ? run_check(*node, runtime_, CheckEnv{ctx_.platform, env_.database})
                                      : execute_action_node(*node, *chain_ctx_, ctx_.cancel, false, std::nullopt).result;
            if (ctx_.cancel.is_cancelled()) return ChainAnswer::Stopped;
            if (answer) ++executed_;
            record_step_passed(steps_, node->id, arriving->id);
            if (closes) {
                // The if node gets a step for the closing edge here and, when its chosen output is
                // connected, another from the main loop for the "true" or "false" edge.
                record_step_passed(steps_, if_id, next->id);
                // An error means different things by position. In a chain A, B, back to the if
                // node, an error from B selects "false", while an error from A is returned below
                // and fails the if node.
                return answer ? ChainAnswer::Holds : ChainAnswer::DoesNotHold;
            }
            if (!answer) return std::unexpected(std::move(answer.error()));
            if (next == nullptr) return ChainAnswer::DoesNotHold;
            arriving = next;
        }
    }

    const GraphRunEnv& env_;
    RunContext& ctx_;
    std::optional<RunContext> chain_ctx_;
    GraphRuntime& runtime_;
    std::uint64_t executed_ = 0;
    std::uint32_t step_count_ = 0;
    // Passes left per loop node id. An entry exists just between a loop's first arrival and its
    // "done".
    std::unordered_map<std::string, std::uint32_t> loop_counters_;
    std::vector<ExecutionStep> steps_;
};

// A failed load is logged and the run goes on with no globals, whereas a failed store in
// set_variable ends it.
std::map<std::string, std::string> load_globals(storage::AppDatabase* database) {
    std::map<std::string, std::string> globals;
    if (database == nullptr) return globals;
    auto rows = storage::variables::get_all_global_variables(*database);
    if (!rows) {
        core::Logger::log(core::LogCategory::Error,
                          fmt::format("Failed to load global variables for graph execution: {}", rows.error().message));
        return globals;
    }
    for (auto& v : *rows) globals[v.name] = std::move(v.value);
    return globals;
}

}  // namespace

// Validation comes first because the walk relies on it for a start node and for edges whose ends
// exist. The runtime keeps pointers into `graph`, which must stay unchanged until the walk
// returns.
RunResult execute_macro_graph(const GraphRunEnv& env, const MacroGraph& graph) {
    if (auto valid = validate_graph(graph); !valid) return std::unexpected(std::move(valid.error()));
    GraphRuntime runtime(graph, load_globals(env.database));
    Walk walk(env, runtime);
    return walk.run();
}

}  // namespace velto::graph
