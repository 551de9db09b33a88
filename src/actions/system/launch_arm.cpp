/*
 * Reads an action's loose JSON parameters into a launch request, runs it with the platform's
 * process control and the run's clock, and turns the outcome into a response or an error. A
 * request without a selection mode ends before the launch is tried.
 */
#include "actions/system/launch_arm.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "core/logging.hpp"
#include "engine/context.hpp"
#include "platform/platform.hpp"
#include "system/applications/launch.hpp"

namespace velto::actions::system {

namespace apps = ::velto::system::applications;
using nlohmann::json;

namespace {

// The first of the two keys whose value is of the kind asked for; others are passed over.
template <class T>
std::optional<T> first_usable(const json& parameters, const char* snake, const char* camel) {
    // A key whose value is of the wrong kind does not end the search: run_as_admin "yes" with
    // runAsAdmin true gives true. With two usable values the snake_case one wins, even when it is
    // false.
    for (const char* key : {snake, camel}) {
        auto it = parameters.find(key);
        if (it == parameters.end()) continue;
        // The choice is made at compile time because a string could not be returned as an optional
        // bool.
        if constexpr (std::is_same_v<T, bool>) {
            if (it->is_boolean()) return it->get<bool>();
        } else {
            if (it->is_string()) return it->get<std::string>();
        }
    }
    return std::nullopt;
}

}  // namespace

std::expected<apps::ApplicationLaunchParameters, core::AppError> convert_application_launch_parameters(
    const json& parameters) {
    // Parameters that are no object, such as null, are read as an empty one and so end in the
    // missing selection_mode error.
    static const json kEmpty = json::object();
    const json& p = parameters.is_object() ? parameters : kEmpty;
    apps::ApplicationLaunchParameters out;
    auto mode = first_usable<std::string>(p, "selection_mode", "selectionMode");
    if (!mode) return std::unexpected(core::AppError::input_init("Missing required parameter: selection_mode"));
    out.selection_mode = std::move(*mode);
    // From here on an absent or unusable value leaves its field empty and is no error.
    out.application_name = first_usable<std::string>(p, "application_name", "applicationName");
    out.application_path = first_usable<std::string>(p, "application_path", "applicationPath");
    out.process_name = first_usable<std::string>(p, "process_name", "processName");
    out.run_as_admin = first_usable<bool>(p, "run_as_admin", "runAsAdmin");
    return out;
}

engine::ActionResult launch_arm(const engine::MacroAction& action, engine::RunContext& context) {
    core::Logger::log(core::LogCategory::System, "Converting application launch parameters");
    auto parameters = convert_application_launch_parameters(action.parameters);
    if (!parameters) return std::unexpected(std::move(parameters.error()));
    core::Logger::log(core::LogCategory::System, "Application launch parameters converted");

    apps::LaunchTools tools;
    // Without a platform the launch gets a null pointer and reports the failure itself, so no
    // check is needed here.
    tools.processes = context.platform != nullptr ? context.platform->processes.get() : nullptr;
    engine::Pacing& clock = context.clock();
    // Holds the clock by reference; the tools live no longer than this call, and the context
    // outlives it.
    tools.pause = [&clock](std::uint64_t ms) { clock.pause(ms); };
    auto launched = apps::run_application_launch(*parameters, tools);
    if (!launched) {
        // The log line must come first, since the next statement moves the text out.
        core::Logger::log(core::LogCategory::Error, fmt::format("Application launch failed: {}", launched.error()));
        return std::unexpected(core::AppError::input_init(std::move(launched.error())));
    }
    core::Logger::log(core::LogCategory::System, fmt::format("Application launch executed: {}", launched->message));
    return core::CommandResponse::make_success(core::ActionType::SystemActions, launched->message);
}

void attach_launch_arm(engine::Catalogue& catalogue) { catalogue.attach(engine::Arm::ApplicationLaunch, launch_arm); }

}  // namespace velto::actions::system
