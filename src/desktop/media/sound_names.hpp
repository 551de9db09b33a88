#pragma once
// The notification sound names the editors offer ("default", "message" … "call3",
// "silent"), compared exactly and case-sensitively, and the sound of the freedesktop
// sound theme each one plays. Any other name has no theme sound: it rings the bell.

#include <optional>
#include <span>
#include <string_view>

namespace velto::desktop::media {

inline constexpr std::string_view kSilent = "silent";
inline constexpr std::string_view kDefaultSound = "default";

struct SoundName {
    std::string_view name;
    std::string_view theme_sound;  // a freedesktop event sound name
};

// The names that play a theme sound, in the editors' order ("silent" is not among them).
std::span<const SoundName> sound_names();

// The theme sound a name plays; none for "silent" and for names outside the table.
std::optional<std::string_view> theme_sound_for(std::string_view name);

// The sound a notification of this name asks the desktop for: the name's theme sound,
// the default's for a name outside the table, and "silent" itself for "silent".
std::string_view notification_sound_for(std::string_view name);

}  // namespace velto::desktop::media
