#pragma once
// Playing a notification sound by name: the one routine behind the sound action and the
// editors' sound preview. It writes its progress to standard output as trace lines and
// returns once the sound has played to its end.
//
// A name with a theme sound plays that sound; a name outside the table, or a theme sound
// that cannot be played (no sound server, no such sound), rings the bell instead and still
// succeeds. "silent" plays nothing.

#include <expected>
#include <string>
#include <string_view>

namespace velto::platform {
class Sound;
}

namespace velto::desktop::media {

// The status text ("Sound {name} played successfully", or "Silent sound - no preview"),
// or the failure: "Failed to execute sound command: {why}" when there is no player
// (`player` null), "Failed to play sound: {why}" when not even the bell could be rung.
std::expected<std::string, std::string> play_sound_by_name(std::string_view name, platform::Sound* player);

}  // namespace velto::desktop::media
