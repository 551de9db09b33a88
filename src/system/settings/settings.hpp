#pragma once
// The master volume and mute switch of the default playback device, and the brightness of
// the display, as the settings action changes them. The sound server and the login manager
// are the preferred routes; when one cannot be reached the media keys are pressed instead,
// so a desktop that handles those keys still follows.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "core/command_response.hpp"
#include "core/error.hpp"
#include "platform/input.hpp"

namespace velto::platform {
struct Platform;
class Audio;
class Power;
}  // namespace velto::platform

namespace velto::system::settings {

// The keys pressed when the preferred route fails (X keysyms).
inline constexpr platform::KeySym kVolumeDownKey = 0x1008FF11;      // XF86AudioLowerVolume
inline constexpr platform::KeySym kVolumeUpKey = 0x1008FF13;        // XF86AudioRaiseVolume
inline constexpr platform::KeySym kMuteKey = 0x1008FF12;            // XF86AudioMute
inline constexpr platform::KeySym kBrightnessDownKey = 0x1008FF03;  // XF86MonBrightnessDown
inline constexpr platform::KeySym kBrightnessUpKey = 0x1008FF02;    // XF86MonBrightnessUp

struct SystemSettingsParameters {
    std::string category;                      // "sound" or "brightness"
    std::string mode;                          // "set", "adjust" or (sound only) "mute"
    std::optional<std::int32_t> adjust_value;  // percentage points for "adjust"; absent: 0
    std::optional<std::uint32_t> fixed_value;  // target percent for "set"; absent: 50
};

// What a settings change works with. A null device is one this machine does not have.
struct SettingsHands {
    platform::Audio* audio = nullptr;
    platform::Power* power = nullptr;
    platform::Keyboard* keyboard = nullptr;
    // The pauses between fallback keys; empty: the system's clock.
    std::function<void(std::uint32_t)> sleep_ms;

    void pause(std::uint32_t ms) const;
};

SettingsHands hands_of(platform::Platform* platform, std::function<void(std::uint32_t)> sleep_ms = {});

// Whether the default device is muted. Its failures are reported (command "get_mute_native"):
// an unreachable device is not an unmuted one.
std::expected<bool, core::AppError> get_windows_muted(const SettingsHands& hands);
// The master volume in percent (0 to 100), 50 when it cannot be read.
std::uint32_t get_windows_volume(const SettingsHands& hands);
std::expected<void, core::AppError> set_windows_volume(const SettingsHands& hands, std::uint32_t level);
// The level the change aims at (not read back).
std::expected<std::uint32_t, core::AppError> adjust_windows_volume(const SettingsHands& hands, std::int32_t change);
std::expected<void, core::AppError> set_windows_brightness(const SettingsHands& hands, std::uint32_t level);
std::expected<std::uint32_t, core::AppError> adjust_windows_brightness(const SettingsHands& hands, std::int32_t change);
// One press and release of the key, with no pause between.
std::expected<void, core::AppError> send_key(const SettingsHands& hands, platform::KeySym key);

std::expected<core::CommandResponse, core::AppError> execute_system_setting(const SystemSettingsParameters& request,
                                                                            const SettingsHands& hands);

}  // namespace velto::system::settings
