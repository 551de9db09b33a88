/*
 * Carries a launch request from JSON into a record, and writes the record as trace text and the
 * launch result as JSON. One cursor reads the five fields and holds the error, which is looked at
 * once at the end. The text and JSON writers change nothing they are given.
 */
#include "system/applications/parameters.hpp"

namespace velto::system::applications {

std::expected<ApplicationLaunchParameters, std::string> read_application_launch_parameters(const nlohmann::json& value) {
    ApplicationLaunchParameters p;
    // The array form goes by position, so the reads below keep the struct's field order and their
    // number matches the 5.
    core::json_read::FieldCursor c(value, "ApplicationLaunchParameters", 5);
    c.required("selection_mode", p.selection_mode);
    c.optional("application_name", p.application_name);
    c.optional("application_path", p.application_path);
    c.optional("process_name", p.process_name);
    c.optional("run_as_admin", p.run_as_admin);
    c.finish();
    // A failed read drops the partly filled record.
    if (c.failed()) return std::unexpected(c.error());
    return p;
}

namespace {

std::string quoted(const std::string& text) {
    // Without the replace handler, dump throws on text that is not valid UTF-8.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string field(const std::optional<std::string>& text) { return text ? quoted(*text) : std::string("absent"); }

}  // namespace

std::string debug_string(const ApplicationLaunchParameters& p) {
    return "ApplicationLaunchParameters { selection_mode: " + quoted(p.selection_mode) +
           ", application_name: " + field(p.application_name) + ", application_path: " + field(p.application_path) +
           ", process_name: " + field(p.process_name) +
           ", run_as_admin: " + (p.run_as_admin ? std::string(*p.run_as_admin ? "true" : "false") : "absent") + " }";
}

nlohmann::ordered_json ApplicationLaunchResult::to_json() const {
    nlohmann::ordered_json j;
    j["success"] = success;
    j["message"] = message;
    j["action_performed"] = action_performed;
    // A missing id stays in the object as null, so the key set does not change.
    j["process_id"] = process_id ? nlohmann::ordered_json(*process_id) : nlohmann::ordered_json(nullptr);
    return j;
}

}  // namespace velto::system::applications
