#pragma once
// The progress events a run sends to the page, and the sink they go through. The shell
// plugs its App::emit in; a run without a sink (a macro file) sends nothing.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace velto::engine {

using EventSink = std::function<void(std::string_view event, const nlohmann::ordered_json& payload)>;

inline constexpr std::string_view kActionStartEvent = "action-execution-start";
inline constexpr std::string_view kActionEndEvent = "action-execution-end";
inline constexpr std::string_view kNodeFailedEvent = "macro-execution-node-failed";

// {"actionId", "actionIndex"}
nlohmann::ordered_json action_event_payload(std::string_view action_id, std::int64_t index);
// {"macroId": null, "nodeId", "errorMessage"}
nlohmann::ordered_json node_failed_payload(std::string_view node_id, std::string_view error_message);

// Sends an event when there is a sink. A sink that fails (throws) is ignored: the page
// missing a progress event never changes how a run ends.
void emit_event(const EventSink& sink, std::string_view event, const nlohmann::ordered_json& payload);

// "action-execution-end" for the action, when there is both a sink and an action id.
void emit_action_end(const EventSink& sink, const std::optional<std::string>& action_id, std::int64_t index);

}  // namespace velto::engine
