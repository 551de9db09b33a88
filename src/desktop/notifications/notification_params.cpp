/*
 * Turns the JSON parameters of a macro action into a typed record, and renders such a record as
 * one line of text for the log. The conversion first logs the raw JSON, then fills the fields one
 * by one through small helpers that leave a field unset when its value does not fit, so one bad
 * value costs only its own field. The click text has no source here and stays unset. The rendering
 * goes the other way and shows each unset field as None.
 */
#include "desktop/notifications/notification_params.hpp"

#include <initializer_list>
#include <string_view>

#include "core/logging.hpp"
#include "engine/params.hpp"

namespace velto::desktop::notifications {

namespace {

using nlohmann::json;

// The first of the keys that holds a text; the others are passed over.
std::optional<std::string> first_text(const json& params, std::initializer_list<std::string_view> keys) {
    // Order decides: with {"duration_type": 5, "durationType": "long"} the number is passed over
    // and "long" is taken. On JSON that is not an object find gives end(), so the result is
    // nullopt.
    for (std::string_view key : keys) {
        auto it = params.find(key);
        if (it != params.end() && it->is_string()) return it->get<std::string>();
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> message_list(const json& params) {
    if (auto it = params.find("messages"); it != params.end() && it->is_array()) {
        auto list = engine::get_string_list_param(*it);
        // An empty list is not returned but falls through to the single message, which keeps the
        // record's rule that a list, when set, has at least one text.
        if (!list.empty()) return list;
    }
    // The editor keeps a single message under its own key.
    if (auto text = first_text(params, {"messageText"})) return std::vector<std::string>{*text};
    return std::nullopt;
}

template <typename T>
void field(std::string& out, std::string_view name, const std::optional<T>& value) {
    // The separator comes first, so a field must already stand before this one; describe therefore
    // writes the title by hand.
    out += ", ";
    out += name;
    out += ": ";
    if (!value) {
        out += "None";
        return;
    }
    if constexpr (std::is_same_v<T, std::vector<std::string>>) out += json(*value).dump();
    else out += json(*value).dump();
}

}  // namespace

NotificationParameters convert_to_notification_parameters(const json& parameters) {
    core::Logger::log(core::LogCategory::System, "Converting notification parameters: " + parameters.dump());
    NotificationParameters p;
    p.title = first_text(parameters, {"title"});
    p.messages = message_list(parameters);
    p.duration_type = first_text(parameters, {"duration_type", "durationType"});
    p.minutes = engine::get_u32_param(parameters, "minutes", "minutes");
    p.seconds = engine::get_u32_param(parameters, "seconds", "seconds");
    p.image_path = first_text(parameters, {"image_path", "imagePath"});
    p.sound_path = first_text(parameters, {"sound_path", "soundPath"});
    return p;
}

std::string describe(const NotificationParameters& p) {
    std::string out = "NotificationParameters { title: ";
    out += p.title ? json(*p.title).dump() : "None";
    field(out, "messages", p.messages);
    field(out, "duration_type", p.duration_type);
    field(out, "minutes", p.minutes);
    field(out, "seconds", p.seconds);
    field(out, "image_path", p.image_path);
    field(out, "sound_path", p.sound_path);
    field(out, "launch", p.launch);
    return out + " }";
}

}  // namespace velto::desktop::notifications
