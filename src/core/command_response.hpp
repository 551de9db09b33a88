#pragma once
// The result record of commands that perform one action or one run and report on it.

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velto::core {

enum class ActionType : std::uint8_t {
    MouseClick,
    MouseMovement,
    KeyPress,
    KeyCombination,
    KeyboardKey,
    KeyboardCombination,
    KeyboardText,
    ScreenCapture,
    SystemCommand,
    SystemSettings,
    SystemActions,
    Notification,
    Sound,
};
std::string_view action_type_name(ActionType a);

enum class ButtonType : std::uint8_t { Left, Right, Middle, Back, Forward };
std::string_view button_type_name(ButtonType b);

namespace action_metadata {
struct Mouse {
    std::int32_t x = 0;
    std::int32_t y = 0;
    ButtonType button = ButtonType::Left;
    bool operator==(const Mouse&) const = default;
};
struct Key {
    std::string key;
    bool operator==(const Key&) const = default;
};
struct Combo {
    std::vector<std::string> keys;
    std::uint64_t duration_ms = 0;
    bool operator==(const Combo&) const = default;
};
struct Keyboard {
    std::vector<std::string> keys;
    std::string action_type;
    bool operator==(const Keyboard&) const = default;
};
struct SystemSettings {
    std::string setting_type;
    std::optional<std::uint32_t> current_value;
    bool operator==(const SystemSettings&) const = default;
};
}  // namespace action_metadata

using ActionMetadata = std::variant<action_metadata::Mouse, action_metadata::Key, action_metadata::Combo,
                                    action_metadata::Keyboard, action_metadata::SystemSettings>;

// {"VariantName": {fields in order}}
nlohmann::ordered_json metadata_to_json(const ActionMetadata& m);

// RFC 3339 in UTC: whole seconds, or a fraction of 3, 6 or 9 digits, then "Z".
std::string rfc3339_utc(std::chrono::sys_time<std::chrono::nanoseconds> t);

struct CommandResponse {
    bool success = false;
    std::string message;
    ActionType action = ActionType::MouseClick;
    std::chrono::sys_time<std::chrono::nanoseconds> timestamp{};
    std::optional<ActionMetadata> metadata;

    // A successful response stamped with the current time.
    static CommandResponse make_success(ActionType action, std::string message,
                                        std::optional<ActionMetadata> metadata = std::nullopt);
    static std::chrono::sys_time<std::chrono::nanoseconds> now();

    // Members in order: success, message, action, timestamp, metadata (null when absent).
    nlohmann::ordered_json to_json() const;
    // The compact JSON text of to_json(), UTF-8 kept as is.
    std::string body() const;
};

}  // namespace velto::core
