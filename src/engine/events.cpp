/*
 * Builds the JSON payloads of progress events and hands them to the sink, shielding the run from
 * whatever the sink throws.
 */
#include "engine/events.hpp"

namespace velto::engine {

nlohmann::ordered_json action_event_payload(std::string_view action_id, std::int64_t index) {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["actionId"] = std::string(action_id);
    p["actionIndex"] = index;
    return p;
}

nlohmann::ordered_json node_failed_payload(std::string_view node_id, std::string_view error_message) {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    // The key is sent with null rather than left out, so the payload has the same three keys each
    // time.
    p["macroId"] = nullptr;
    p["nodeId"] = std::string(node_id);
    p["errorMessage"] = std::string(error_message);
    return p;
}

void emit_event(const EventSink& sink, std::string_view event, const nlohmann::ordered_json& payload) {
    if (!sink) return;
    try {
        sink(event, payload);
    } catch (...) {
    }
}

void emit_action_end(const EventSink& sink, const std::optional<std::string>& action_id, std::int64_t index) {
    // The sink is tested here as well, so that no payload is built for a run without one.
    if (!sink || !action_id) return;
    emit_event(sink, kActionEndEvent, action_event_payload(*action_id, index));
}

}  // namespace velto::engine
