#pragma once
// The sound server's default playback device: its master volume and its mute switch.
// Every call connects, does its work and lets go again, and ends in bounded time even
// when no server answers. Failures are texts: kNoEndpoint when there is no server to
// reach or it has no default device, another text when the device refused the change.

#include <expected>
#include <string>
#include <string_view>

namespace velto::platform {

inline constexpr std::string_view kNoEndpoint = "Failed to get default audio endpoint";

class Audio {
public:
    virtual ~Audio() = default;
    // The average of the device's channels as a fraction of the server's full volume
    // (1.0; a boosted device reads above it).
    virtual std::expected<double, std::string> volume() = 0;
    // Every channel to this fraction of the full volume.
    virtual std::expected<void, std::string> set_volume(double fraction) = 0;
    virtual std::expected<bool, std::string> muted() = 0;
    // Reverses the mute switch: a muted device is unmuted, an unmuted one muted.
    virtual std::expected<void, std::string> toggle_mute() = 0;
};

}  // namespace velto::platform
