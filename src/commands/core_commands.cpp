/*
 * Handlers for requests from the page, plus the function that registers them under their command
 * names. Each handler takes the JSON arguments and the shared command context and returns either a
 * JSON reply or, through std::unexpected, a JSON error. Commands with nothing to report answer
 * null. Handlers reach running executions and the pending launch through the context, while
 * logging goes through Logger and the helpers in support.
 */
#include "commands/core_commands.hpp"

#include "commands/support.hpp"
#include "core/executions.hpp"
#include "core/logging.hpp"
#include "dispatch/args.hpp"

namespace velto::commands {

namespace {

using dispatch::Args;
using dispatch::CommandContext;
using dispatch::Kind;
using dispatch::Reply;
using nlohmann::json;
using nlohmann::ordered_json;

Reply log_sequence_separator(const json&, CommandContext&) {
    Logger::sequence_separator();
    return nullptr;
}

Reply list_active_executions(const json&, CommandContext& ctx) {
    ordered_json out = ordered_json::array();
    for (const auto& info : ctx.executions.list()) out.push_back(info.to_json());
    return out;
}

Reply stop_macro_execution(const json& json_args, CommandContext& ctx) {
    Args args(json_args, "stop_macro_execution");
    // The id is the key for looking up the run's cancel flag; a null flag is answered with an
    // error.
    VELTO_ARG(execution_id, args.get<std::string>("executionId"));
    // The run stops at its next polling point; its entry stays until it finishes.
    CancelFlag flag = ctx.executions.cancel_flag(execution_id);
    if (!flag) return std::unexpected(ordered_json("Execution not found"));
    flag->store(true, std::memory_order_seq_cst);
    return nullptr;
}

Reply take_pending_macro_launch(const json&, CommandContext& ctx) {
    auto launch = ctx.pending_launch.take();
    // No waiting launch is a normal answer, null, not an error.
    if (!launch) return nullptr;
    return launch->to_json();
}

Reply log_frontend_error(const json& json_args, CommandContext&) {
    Args args(json_args, "log_frontend_error");
    VELTO_ARG(context, args.opt<std::string>("context"));
    VELTO_ARG(message, args.get<std::string>("message"));
    Logger::log(LogCategory::Error, support::frontend_error_line(context, message));
    return nullptr;
}

Reply read_logs(const json&, CommandContext&) {
    auto folder = logging::log_directory();
    // A missing log folder and, further down, a missing log file both give an empty string; a
    // failed read is an error.
    if (!folder) return ordered_json("");
    auto tail = support::read_file_tail(*folder / logging::kLogFileName, support::kReadLogsLines);
    if (!tail) return std::unexpected(ordered_json(tail.error()));
    if (!*tail) return ordered_json("");
    // The outer dereference opens the expected, the inner one the optional; both were checked
    // above. Masking comes last, so it covers the whole returned tail.
    return ordered_json(support::redact_user_paths(std::move(**tail), support::user_profile_path()));
}

}  // namespace

void register_core_commands(dispatch::Registry& registry) {
    registry.add("log_sequence_separator", Kind::Sync, log_sequence_separator);
    registry.add("list_active_executions", Kind::Sync, list_active_executions);
    registry.add("stop_macro_execution", Kind::Sync, stop_macro_execution);
    registry.add("take_pending_macro_launch", Kind::Sync, take_pending_macro_launch);
    registry.add("log_frontend_error", Kind::Sync, log_frontend_error);
    registry.add("read_logs", Kind::Sync, read_logs);
}

}  // namespace velto::commands
