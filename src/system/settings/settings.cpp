/*
 * Carries out a request to change the volume, the mute switch or the brightness, and answers with
 * a message and the value to report. execute_system_setting chooses by category and then by mode,
 * calls the matching set or adjust function and wraps the result. Those functions try the device
 * in SettingsHands first; when it is missing or refuses, they press media keys, and a key that
 * cannot be sent ends the request with an error. Nothing is remembered here between calls: the
 * current level is read from the device each time.
 */
#include "system/settings/settings.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/logging.hpp"
#include "platform/audio.hpp"
#include "platform/platform.hpp"
#include "platform/power.hpp"

namespace velto::system::settings {

namespace {

core::AppError command_error(std::string command, std::string reason) {
    return core::SystemError{core::system_error::CommandExecution{std::move(command), std::move(reason)}};
}

// The same key `times` times, pausing `pause_ms` after each press (none when 0).
std::expected<void, core::AppError> press_times(const SettingsHands& hands, platform::KeySym key, std::uint32_t times,
                                                std::uint32_t pause_ms) {
    for (std::uint32_t i = 0; i < times; ++i) {
        // The first key that fails ends the series, so the level may stay partway; presses already
        // made are not undone.
        if (auto sent = send_key(hands, key); !sent) return sent;
        if (pause_ms > 0) hands.pause(pause_ms);
    }
    return {};
}

core::CommandResponse settings_response(std::string message, std::string setting_type, std::uint32_t value) {
    return core::CommandResponse::make_success(core::ActionType::SystemSettings, std::move(message),
                                               core::action_metadata::SystemSettings{std::move(setting_type), value});
}

}  // namespace

// An empty sleep_ms means a real wait on the calling thread; a caller that supplies one decides
// how long the pause takes.
void SettingsHands::pause(std::uint32_t ms) const {
    if (sleep_ms) sleep_ms(ms);
    else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The pointers are borrowed, so the platform must outlive the result. A null platform leaves all
// three devices null, which the functions below treat as devices that are not there.
SettingsHands hands_of(platform::Platform* platform, std::function<void(std::uint32_t)> sleep_ms) {
    SettingsHands hands;
    if (platform != nullptr) {
        hands.audio = platform->audio.get();
        hands.power = platform->power.get();
        hands.keyboard = platform->keyboard.get();
    }
    hands.sleep_ms = std::move(sleep_ms);
    return hands;
}

std::expected<bool, core::AppError> get_windows_muted(const SettingsHands& hands) {
    // A missing device gives its own error with the no-endpoint text, so callers need not tell it
    // from a server that cannot be reached.
    if (hands.audio == nullptr) return std::unexpected(command_error("get_mute_native", std::string(platform::kNoEndpoint)));
    auto muted = hands.audio->muted();
    if (!muted) return std::unexpected(command_error("get_mute_native", muted.error()));
    return *muted;
}

// Turns the device's fraction into whole percent: 0.125 gives 12.5 and so 13, and 1.53 is cut to
// 100. A caller cannot tell the 50 of a failed reading from a real 50.
std::uint32_t get_windows_volume(const SettingsHands& hands) {
    if (hands.audio == nullptr) return 50;
    auto fraction = hands.audio->volume();
    if (!fraction) return 50;
    double percent = std::round(*fraction * 100.0);  // halves away from zero
    // Written as a negation because each comparison with not-a-number is false. A plain test for
    // zero or less would let it through to the conversion, which is undefined for it.
    if (!(percent > 0)) return 0;                    // negative and not-a-number
    return static_cast<std::uint32_t>(std::min(percent, 100.0));
}

// Sets an absolute level. The key route cannot read where it starts, so it first goes all the way
// down and then counts up from there.
std::expected<void, core::AppError> set_windows_volume(const SettingsHands& hands, std::uint32_t level) {
    level = std::min<std::uint32_t>(level, 100);
    if (hands.audio != nullptr) {
        auto set = hands.audio->set_volume(level / 100.0);
        if (set) return {};
        core::Logger::log(core::LogCategory::System, "The volume is set with the media keys: " + set.error());
    }
    // From silence up in steps of two points, as the desktop's volume keys usually step.
    if (auto down = press_times(hands, kVolumeDownKey, 50, 10); !down) return down;
    // The division drops the odd point: a level of 31 gives 15 presses, about 30%. With the 50
    // presses down, that makes 65 pauses of 10 ms.
    return press_times(hands, kVolumeUpKey, level / 2, 10);
}

// Moves the level by a number of points. The device gets the limited target; the key route moves
// relative to the present level, without going down to silence first.
std::expected<std::uint32_t, core::AppError> adjust_windows_volume(const SettingsHands& hands, std::int32_t change) {
    const std::int64_t current = get_windows_volume(hands);
    // The sum is made in 64 bits, so an extreme change cannot overflow before it is limited to 0
    // to 100.
    const auto target = static_cast<std::uint32_t>(std::clamp<std::int64_t>(current + change, 0, 100));
    if (hands.audio != nullptr) {
        if (hands.audio->set_volume(target / 100.0)) return target;
    }
    // The presses follow the requested change and not the limited target: +80 from 50 answers 100
    // but presses 40 times, and -1 presses nothing. Widening before the negation matters because
    // the lowest 32-bit value has no positive counterpart.
    const std::int64_t steps = (change >= 0 ? static_cast<std::int64_t>(change) : -static_cast<std::int64_t>(change)) / 2;
    if (auto sent = press_times(hands, change >= 0 ? kVolumeUpKey : kVolumeDownKey, static_cast<std::uint32_t>(steps), 0);
        !sent)
        return std::unexpected(std::move(sent.error()));
    return target;
}

std::expected<void, core::AppError> set_windows_brightness(const SettingsHands& hands, std::uint32_t level) {
    // A black screen cannot be seen to set it back: the lowest level is 1.
    level = std::clamp<std::uint32_t>(level, 1, 100);
    if (hands.power != nullptr) {
        auto set = hands.power->set_brightness_percent(level);
        if (set) return {};
        core::Logger::log(core::LogCategory::System, "The brightness is set with the brightness keys: " + set.error());
    }
    // Ten presses reach the bottom if a step is ten points. Then 35 gives three presses up, and a
    // level under ten gives none.
    if (auto down = press_times(hands, kBrightnessDownKey, 10, 50); !down) return down;
    return press_times(hands, kBrightnessUpKey, level / 10, 50);
}

// Works out an absolute target and hands it to set_windows_brightness, so by keys too the change
// starts from the bottom, unlike the volume's. A reading that fails counts as 50.
std::expected<std::uint32_t, core::AppError> adjust_windows_brightness(const SettingsHands& hands, std::int32_t change) {
    std::int64_t current = 50;
    if (hands.power != nullptr) {
        // A reading of 0 counts as 1, the lowest level that can be set, so +1 on a dark screen
        // aims at 2.
        if (auto read = hands.power->brightness_percent()) current = std::clamp<std::int64_t>(*read, 1, 100);
    }
    std::int64_t target = current + change;
    if (target < 2) target = 1;
    if (target > 100) target = 100;
    if (auto set = set_windows_brightness(hands, static_cast<std::uint32_t>(target)); !set)
        return std::unexpected(std::move(set.error()));
    return static_cast<std::uint32_t>(target);
}

// A missing keyboard and a failed press give the same error, and a failed release a different one.
// The keyboard's own reason goes to the log only.
std::expected<void, core::AppError> send_key(const SettingsHands& hands, platform::KeySym key) {
    if (hands.keyboard == nullptr) return std::unexpected(command_error("send_key", "Failed to send key"));
    if (auto pressed = hands.keyboard->press(key); !pressed) {
        core::Logger::log(core::LogCategory::Error,
                          fmt::format("Key 0x{:X} could not be pressed: {}", key, pressed.error()));
        return std::unexpected(command_error("send_key", "Failed to send key"));
    }
    if (auto released = hands.keyboard->release(key); !released) {
        core::Logger::log(core::LogCategory::Error,
                          fmt::format("Key 0x{:X} could not be released: {}", key, released.error()));
        return std::unexpected(command_error("send_key", "Failed to send key up"));
    }
    return {};
}

// Category and mode are compared exactly, so "Set" is refused, and a refused request touches no
// device. An absent value counts as 50 for "set" and as 0 for "adjust".
std::expected<core::CommandResponse, core::AppError> execute_system_setting(const SystemSettingsParameters& request,
                                                                            const SettingsHands& hands) {
    const std::string& mode = request.mode;
    if (request.category == "brightness") {
        if (mode == "set") {
            const std::uint32_t v = request.fixed_value.value_or(50);
            if (auto set = set_windows_brightness(hands, v); !set) return std::unexpected(std::move(set.error()));
            // The reply repeats the requested value, not the applied one: 0 is reported as 0%
            // while the screen is set to 1.
            return settings_response(fmt::format("Brightness set to {}%", v), "brightness_set", v);
        }
        if (mode == "adjust") {
            const std::int32_t d = request.adjust_value.value_or(0);
            auto n = adjust_windows_brightness(hands, d);
            if (!n) return std::unexpected(std::move(n.error()));
            return settings_response(fmt::format("Brightness adjusted by {}%, new brightness: {}%", d, *n),
                                     "brightness_adjust", *n);
        }
        return std::unexpected(command_error(
            "system_settings", fmt::format("Invalid mode '{}' for brightness, expected: adjust or set", mode)));
    }
    if (request.category == "sound") {
        if (mode == "set") {
            const std::uint32_t v = request.fixed_value.value_or(50);
            if (auto set = set_windows_volume(hands, v); !set) return std::unexpected(std::move(set.error()));
            return settings_response(fmt::format("Volume set to {}%", v), "sound_set", v);
        }
        if (mode == "mute") {
            // Reverses the current state; the answer is the same both ways.
            bool toggled = false;
            if (hands.audio != nullptr) {
                auto done = hands.audio->toggle_mute();
                toggled = done.has_value();
                if (!done)
                    core::Logger::log(core::LogCategory::System, "The sound is muted with the mute key: " + done.error());
            }
            // Reached with toggled still false when there is no audio device or its toggle failed;
            // one press of the mute key then stands in for it.
            if (!toggled) {
                if (auto sent = send_key(hands, kMuteKey); !sent) return std::unexpected(std::move(sent.error()));
            }
            return settings_response("Sound muted", "sound_mute", 0);
        }
        if (mode == "adjust") {
            const std::int32_t d = request.adjust_value.value_or(0);
            // Must be read before the change, or the message would name the new level twice. The
            // adjustment reads the level again for itself.
            const std::uint32_t before = get_windows_volume(hands);
            auto n = adjust_windows_volume(hands, d);
            if (!n) return std::unexpected(std::move(n.error()));
            return settings_response(fmt::format("Volume adjusted from {}% to {}%", before, *n), "sound_adjust", *n);
        }
        return std::unexpected(command_error(
            "system_settings", fmt::format("Invalid mode '{}' for sound, expected: adjust, set, or mute", mode)));
    }
    return std::unexpected(command_error(
        "system_settings", fmt::format("Invalid category '{}', expected: sound or brightness", request.category)));
}

}  // namespace velto::system::settings
