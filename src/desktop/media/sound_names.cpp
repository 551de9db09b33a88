#include "desktop/media/sound_names.hpp"

#include <array>

namespace velto::desktop::media {

namespace {

// Chosen among the sounds the freedesktop theme itself holds, so that every name is heard
// wherever sound-theme-freedesktop is installed: a short notice for the default, the
// instant-message sound for messages, the ringing phone for calls, the alarm clock for
// alarms.
constexpr std::array kNames{
    SoundName{"default", "message"},
    SoundName{"message", "message-new-instant"},
    SoundName{"reminder", "window-attention"},
    SoundName{"sms", "message-new-instant"},
    SoundName{"alarm", "alarm-clock-elapsed"},
    SoundName{"alarm2", "alarm-clock-elapsed"},
    SoundName{"alarm3", "alarm-clock-elapsed"},
    SoundName{"alarm4", "alarm-clock-elapsed"},
    SoundName{"alarm5", "alarm-clock-elapsed"},
    SoundName{"call", "phone-incoming-call"},
    SoundName{"call2", "phone-incoming-call"},
    SoundName{"call3", "phone-incoming-call"},
};

}  // namespace

std::span<const SoundName> sound_names() { return kNames; }

std::optional<std::string_view> theme_sound_for(std::string_view name) {
    for (const auto& entry : kNames)
        if (entry.name == name) return entry.theme_sound;
    return std::nullopt;
}

std::string_view notification_sound_for(std::string_view name) {
    if (name == kSilent) return kSilent;
    return theme_sound_for(name).value_or(*theme_sound_for(kDefaultSound));
}

}  // namespace velto::desktop::media
