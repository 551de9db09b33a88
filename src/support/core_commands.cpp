/*
 * Binds four command names to handlers in the Core family. The handlers capture nothing: they
 * reach the running executions and the pending launch through the CommandContext passed to each
 * call, and the log through the static Logger.
 */
#include "support/core_commands.hpp"

#include "core/executions.hpp"
#include "core/logging.hpp"

namespace velto::support {

using dispatch::CommandContext;
using nlohmann::ordered_json;

void register_core_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::Core);

    registry.add("log_sequence_separator", [](CommandContext&) -> std::expected<void, core::AppError> {
        core::Logger::sequence_separator();
        return {};
    });

    registry.add("list_active_executions", [](CommandContext& ctx) {
        // Starting from array() makes an empty list come out as [] rather than null.
        ordered_json out = ordered_json::array();
        for (const auto& info : ctx.executions.list()) out.push_back(info.to_json());
        return out;
    });

    registry.add("stop_macro_execution",
                 [](CommandContext& ctx, const std::string& execution_id) -> std::expected<void, std::string> {
                     // The run stops at its next polling point; its entry stays until it finishes.
                     core::CancelFlag flag = ctx.executions.cancel_flag(execution_id);
                     // An empty flag is reported as an unknown id; otherwise only the stop request
                     // is made here.
                     if (!flag) return std::unexpected(std::string("Execution not found"));
                     core::request_stop(flag);
                     return {};
                 });

    registry.add("take_pending_macro_launch", [](CommandContext& ctx) -> ordered_json {
        auto launch = ctx.pending_launch.take();
        // With nothing pending the reply is JSON null, not an error.
        if (!launch) return nullptr;
        return launch->to_json();
    });
}

}  // namespace velto::support
