#pragma once
// The desktop's sounds: the event sounds of the user's sound theme, named as the
// freedesktop sound-naming rules name them ("message-new-instant", "alarm-clock-elapsed"),
// and the display's bell.
//
// Both calls block the calling thread until they are done; they may be called from any
// thread, several at the same time.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace velto::platform {

class Sound {
public:
    virtual ~Sound() = default;

    // Plays the theme's sound for this event and returns once it has played to its end.
    // The error says why nothing was heard: no sound server or device, no such sound in
    // the theme, a playback cut off.
    virtual std::expected<void, std::string> play_theme_sound(std::string_view event_id) = 0;

    // Rings the bell of the display once. The error says why it could not (no display).
    virtual std::expected<void, std::string> ring_bell() = 0;
};

// This build's back end: libcanberra for the theme, the X bell of $DISPLAY.
std::unique_ptr<Sound> create_sound();

}  // namespace velto::platform
