/*
 * Reads a volume, mute or brightness request from an action's parameters and hands it to the
 * settings code. The attached body supplies the build's own system and hands tied to the run's
 * clock, while the function beneath takes both as arguments, so it can be called for another
 * system.
 */
#include "actions/system/settings_arm.hpp"

#include "core/logging.hpp"
#include "engine/catalogue.hpp"
#include "engine/context.hpp"
#include "engine/params.hpp"

namespace velto::actions::system {

namespace settings = velto::system::settings;
using core::os_detection::OperatingSystem;

std::expected<core::CommandResponse, core::AppError> execute_system_settings_action_with_os(
    const engine::MacroAction& action, OperatingSystem os, const settings::SettingsHands& hands) {
    const auto& params = action.parameters;
    core::Logger::log(core::LogCategory::System, "Converting system settings parameters: " + params.dump());
    settings::SystemSettingsParameters request;
    auto category = engine::get_string_param(params, "category", "category");
    // Category is checked before mode, so an action with neither gets this error, which also lists
    // the keys that were given.
    if (!category)
        return std::unexpected(core::AppError::input_init(
            "System settings action not configured. You must first configure the action in the macro editor to "
            "define which setting to modify. Available parameters: " +
            engine::parameter_key_list(params)));
    request.category = std::move(*category);
    auto mode = engine::get_string_param(params, "mode", "mode");
    if (!mode)
        return std::unexpected(
            core::AppError::input_init("Missing mode for system settings. Supported modes are: adjust, set, mute"));
    request.mode = std::move(*mode);
    // The adjustment is signed and can go down as well as up; the fixed value is unsigned. Neither
    // is required or checked against the mode here.
    request.adjust_value = engine::get_i32_param(params, "adjustValue", "adjust_value");
    request.fixed_value = engine::get_u32_param(params, "fixedValue", "fixed_value");
    // Checked after the parameters, so an action that is not set up gets its parameter error on
    // every system.
    if (os != OperatingSystem::Windows && os != OperatingSystem::Linux)
        return std::unexpected(core::AppError(
            core::SystemError{core::system_error::OsNotSupported{std::string(core::os_detection::to_string(os))}}));
    return settings::execute_system_setting(request, hands);
}

void attach_settings_arm(engine::Catalogue& catalogue) {
    catalogue.attach(engine::Arm::Settings, [](const engine::MacroAction& action, engine::RunContext& context) {
        engine::Pacing& clock = context.clock();
        // The pause function keeps a reference to the run's clock; the hands are local to this
        // call and end before the context does.
        auto hands = settings::hands_of(context.platform, [&clock](std::uint32_t ms) { clock.pause(ms); });
        return execute_system_settings_action_with_os(action, core::os_detection::kBuildOs, hands);
    });
}

}  // namespace velto::actions::system
