/*
 * Plays the sound that an action's parameters name and reports the outcome as a command response
 * or an error. attach_sound_arm registers sound_arm, which gets the name from sound_name_from,
 * passes it with the platform's player to play_sound_by_name, and logs before and after.
 */
#include "actions/sound/sound_arm.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "core/logging.hpp"
#include "desktop/media/sound_names.hpp"
#include "desktop/media/sound_player.hpp"
#include "engine/context.hpp"
#include "platform/platform.hpp"

namespace velto::actions::sound {

std::string sound_name_from(const nlohmann::json& parameters) {
    static constexpr std::array<std::string_view, 3> kKeys{"selectedSound", "soundPath", "sound_path"};
    if (parameters.is_object()) {
        // Array order is priority. An empty string is still a string, so it is returned as the
        // name and does not fall back to the default.
        for (auto key : kKeys) {
            auto it = parameters.find(key);
            if (it != parameters.end() && it->is_string()) return it->get<std::string>();
        }
    }
    return std::string(desktop::media::kDefaultSound);
}

engine::ActionResult sound_arm(const engine::MacroAction& action, engine::RunContext& context) {
    const std::string name = sound_name_from(action.parameters);
    core::Logger::log(core::LogCategory::System, fmt::format("Playing sound type: {}", name));
    // A null player is passed on, not refused here, because "silent" succeeds without one.
    platform::Sound* player = context.platform != nullptr ? context.platform->sound.get() : nullptr;
    auto status = desktop::media::play_sound_by_name(name, player);
    if (!status) {
        core::Logger::log(core::LogCategory::Error, fmt::format("Failed to execute sound: {}", status.error()));
        return std::unexpected(core::AppError::input_init(fmt::format("Sound execution failed: {}", status.error())));
    }
    core::Logger::log(core::LogCategory::System, fmt::format("Sound executed successfully: {}", *status));
    // Names the sound asked for, even when the bell rang in its place; the player's own status
    // text goes to the log alone.
    return core::CommandResponse::make_success(core::ActionType::Sound, fmt::format("Sound {} played successfully", name));
}

void attach_sound_arm(engine::Catalogue& catalogue) { catalogue.attach(engine::Arm::Sound, sound_arm); }

}  // namespace velto::actions::sound
