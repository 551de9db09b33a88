#pragma once
// The request and the result of an application launch, as the page and the macro actions
// hand them over.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/json_read.hpp"

namespace velto::system::applications {

struct ApplicationLaunchParameters {
    std::string selection_mode;                   // "browse" or "existing"; anything else is refused by the launch
    std::optional<std::string> application_name;  // shown in the trace only
    std::optional<std::string> application_path;
    std::optional<std::string> process_name;  // shown in the trace only
    std::optional<bool> run_as_admin;         // none: false

    bool operator==(const ApplicationLaunchParameters&) const = default;
};

// The record as the page sends it: an object of its snake_case keys (null is absent, other
// keys are ignored) or an array of its five values in field order. The error is the JSON
// reader's, naming "struct ApplicationLaunchParameters".
std::expected<ApplicationLaunchParameters, std::string> read_application_launch_parameters(const nlohmann::json& value);

// For the trace: the record's name and its five fields in order, texts quoted.
std::string debug_string(const ApplicationLaunchParameters& parameters);

struct ApplicationLaunchResult {
    bool success = true;  // failures are errors, never a result
    std::string message;
    std::string action_performed;
    std::optional<std::uint32_t> process_id;  // none for an elevated start

    bool operator==(const ApplicationLaunchResult&) const = default;
    // {"success", "message", "action_performed", "process_id"} in this order.
    nlohmann::ordered_json to_json() const;
};

}  // namespace velto::system::applications

namespace velto::core::json_read {
template <>
struct Reader<system::applications::ApplicationLaunchParameters> {
    static Read<system::applications::ApplicationLaunchParameters> read(const nlohmann::json& v) {
        return system::applications::read_application_launch_parameters(v);
    }
};
}  // namespace velto::core::json_read
