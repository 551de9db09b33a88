#pragma once
// What a notification action asks to show, read leniently from its parameters.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace velto::desktop::notifications {

struct NotificationParameters {
    std::optional<std::string> title;
    std::optional<std::vector<std::string>> messages;  // never an empty list
    std::optional<std::string> duration_type;
    std::optional<std::uint32_t> minutes;
    std::optional<std::uint32_t> seconds;
    std::optional<std::string> image_path;
    std::optional<std::string> sound_path;
    std::optional<std::string> launch;  // a macro action never sets one

    bool operator==(const NotificationParameters&) const = default;
};

// Never fails: a value of the wrong kind is left out. "messages" gives its texts in order;
// when it gives none, the editor's single "messageText" is the one message.
NotificationParameters convert_to_notification_parameters(const nlohmann::json& parameters);

// A readable rendering for the log lines.
std::string describe(const NotificationParameters& p);

}  // namespace velto::desktop::notifications
