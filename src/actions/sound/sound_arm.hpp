#pragma once
// The sound arm ("play_sound_category", "play-sound-category"): plays the sound its
// parameters name, on the calling thread, to its end.

#include <nlohmann/json.hpp>
#include <string>

#include "engine/catalogue.hpp"

namespace velto::actions::sound {

// The first of "selectedSound", "soundPath" and "sound_path" that holds a string (a value
// of another kind counts as absent), else "default".
std::string sound_name_from(const nlohmann::json& parameters);

// "Sound {name} played successfully" (Sound), or System InputInit "Sound execution failed:
// {failure}" when the sound could not be played at all.
engine::ActionResult sound_arm(const engine::MacroAction& action, engine::RunContext& context);

void attach_sound_arm(engine::Catalogue& catalogue);

}  // namespace velto::actions::sound
