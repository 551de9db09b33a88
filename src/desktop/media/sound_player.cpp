/*
 * Plays a named sound through the platform's player, trying the theme sound first and the bell
 * second, and reports the outcome as text. The silent name returns before the player is looked at,
 * so it succeeds even without one.
 */
#include "desktop/media/sound_player.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "desktop/media/sound_names.hpp"
#include "desktop/media/trace.hpp"
#include "platform/sound.hpp"

namespace velto::desktop::media {

std::expected<std::string, std::string> play_sound_by_name(std::string_view name, platform::Sound* player) {
    trace(fmt::format("🔊 Previewing sound type: {}", name));
    if (name == kSilent) return std::string("Silent sound - no preview");

    trace(fmt::format("🎵 Playing sound: {}", notification_sound_for(name)));
    if (player == nullptr)
        return std::unexpected(std::string("Failed to execute sound command: this platform has no sound player"));

    if (auto theme_sound = theme_sound_for(name)) {
        auto played = player->play_theme_sound(*theme_sound);
        if (played) return fmt::format("Sound {} played successfully", name);
        trace(fmt::format("🔔 {}; ringing the bell instead", played.error()));
    }
    // Reached both by names without a theme sound and after a failed one. The theme sound's error
    // is only traced, so the caller sees the bell's error alone.
    if (auto rung = player->ring_bell(); !rung)
        return std::unexpected(fmt::format("Failed to play sound: {}", rung.error()));
    return fmt::format("Sound {} played successfully", name);
}

}  // namespace velto::desktop::media
