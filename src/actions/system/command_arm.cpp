/*
 * Turns an action's "category" text and repeat count into a power request and carries it out. The
 * body attached to the catalogue converts first, and a conversion error ends the run before the
 * platform is used.
 */
#include "actions/system/command_arm.hpp"

#include "core/logging.hpp"
#include "engine/catalogue.hpp"
#include "engine/context.hpp"
#include "engine/params.hpp"

namespace velto::actions::system {

namespace power = velto::system::power;

std::expected<power::SystemCommandParameters, core::AppError> convert_to_system_command_parameters(
    const engine::MacroAction& action) {
    const auto& params = action.parameters;
    core::Logger::log(core::LogCategory::System, "Converting system command parameters: " + params.dump());
    auto category = params.find("category");
    // A category that is not text, such as 5, is treated like a missing one.
    if (category == params.end() || !category->is_string())
        return std::unexpected(core::AppError::input_init(
            "System command action not configured. You must first configure the action in the macro editor to define "
            "which command to execute. Available parameters: " +
            engine::parameter_key_list(params)));
    // Only an absent count becomes 1; a written 0 stays 0.
    return power::SystemCommandParameters{category->get<std::string>(), action.repeat_count.value_or(1)};
}

void attach_command_arm(engine::Catalogue& catalogue) {
    auto body = [](const engine::MacroAction& action, engine::RunContext& context) -> engine::ActionResult {
        auto request = convert_to_system_command_parameters(action);
        if (!request) return std::unexpected(std::move(request.error()));
        // The pauses between repetitions go through the run's clock, which its pacing governs.
        engine::Pacing& clock = context.clock();
        // The pause function holds the clock by reference, so these hands must not be used after
        // the run's context is gone.
        return power::execute_system_command(
            *request, power::hands_of(context.platform, [&clock](std::uint32_t ms) { clock.pause(ms); }));
    };
    catalogue.attach(engine::Arm::Command, body);
}

}  // namespace velto::actions::system
