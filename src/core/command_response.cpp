/*
 * Builds the result record of an action and renders it as JSON. make_success fills a record and
 * stamps it with the current time; body() turns it into text through to_json(), which in turn
 * calls the name tables, the timestamp formatter and the metadata converter. Key order in the
 * output is the order of the assignments, because ordered_json keeps insertion order.
 */
#include "core/command_response.hpp"

#include <fmt/format.h>
#include <array>

namespace velto::core {

namespace {
// Merges several lambdas into one callable, so that std::visit picks the lambda matching the type
// held by the variant.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
}  // namespace

std::string_view action_type_name(ActionType a) {
    // Indexed by the enumerator's numeric value, so the order must match ActionType: KeyPress is 2
    // and gives names[2]. A new enumerator without a name here falls through to "MouseClick".
    static constexpr std::array<std::string_view, 13> names = {
        "MouseClick",          "MouseMovement", "KeyPress",      "KeyCombination", "KeyboardKey",
        "KeyboardCombination", "KeyboardText",  "ScreenCapture", "SystemCommand",  "SystemSettings",
        "SystemActions",       "Notification",  "Sound",
    };
    auto i = static_cast<std::size_t>(a);
    return i < names.size() ? names[i] : "MouseClick";
}

std::string_view button_type_name(ButtonType b) {
    // Same order as ButtonType; a value of 5 or more reads as "Left".
    static constexpr std::array<std::string_view, 5> names = {"Left", "Right", "Middle", "Back", "Forward"};
    auto i = static_cast<std::size_t>(b);
    return i < names.size() ? names[i] : "Left";
}

nlohmann::ordered_json metadata_to_json(const ActionMetadata& m) {
    using J = nlohmann::ordered_json;
    using namespace action_metadata;
    auto keys_json = [](const std::vector<std::string>& keys) {
        J arr = J::array();
        for (const auto& k : keys) arr.push_back(k);
        return arr;
    };
    // There is no catch-all, so a new alternative in ActionMetadata does not compile until it gets
    // a lambda here. Each result has a single member named after the alternative, for example
    // {"Key":{"key":"a"}}.
    return std::visit(Overloaded{
                          [](const Mouse& v) {
                              J f = J::object();
                              f["x"] = v.x;
                              f["y"] = v.y;
                              f["button"] = std::string(button_type_name(v.button));
                              return J{{"Mouse", f}};
                          },
                          [](const Key& v) {
                              J f = J::object();
                              f["key"] = v.key;
                              return J{{"Key", f}};
                          },
                          [&](const Combo& v) {
                              J f = J::object();
                              f["keys"] = keys_json(v.keys);
                              f["duration_ms"] = v.duration_ms;
                              return J{{"Combo", f}};
                          },
                          [&](const Keyboard& v) {
                              J f = J::object();
                              f["keys"] = keys_json(v.keys);
                              f["action_type"] = v.action_type;
                              return J{{"Keyboard", f}};
                          },
                          [](const SystemSettings& v) {
                              J f = J::object();
                              f["setting_type"] = v.setting_type;
                              // The key is written even without a value, as null, so the object
                              // keeps the same members.
                              f["current_value"] = v.current_value ? J(*v.current_value) : J(nullptr);
                              return J{{"SystemSettings", f}};
                          },
                      },
                      m);
}

std::string rfc3339_utc(std::chrono::sys_time<std::chrono::nanoseconds> t) {
    using namespace std::chrono;
    // floor rounds towards the past, so times before 1970 still get a time of day that is not
    // negative: one second before the epoch is 1969-12-31 at 23:59:59.
    const auto day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss<nanoseconds> tod{t - day};
    std::string out =
        fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                    static_cast<unsigned>(ymd.day()), tod.hours().count(), tod.minutes().count(), tod.seconds().count());
    const auto ns = tod.subseconds().count();
    // The shortest of the three widths that loses nothing is used: 250,000,000 ns gives ".250",
    // 1,500,000 ns gives ".001500" and 1 ns gives ".000000001". The zero padding matters, since
    // without it 1,500 microseconds would read as ".1500".
    if (ns != 0) {
        if (ns % 1'000'000 == 0) out += fmt::format(".{:03}", ns / 1'000'000);
        else if (ns % 1'000 == 0) out += fmt::format(".{:06}", ns / 1'000);
        else out += fmt::format(".{:09}", ns);
    }
    out += 'Z';
    return out;
}

CommandResponse CommandResponse::make_success(ActionType action, std::string message,
                                              std::optional<ActionMetadata> metadata) {
    CommandResponse r;
    r.success = true;
    r.message = std::move(message);
    r.action = action;
    r.timestamp = now();
    r.metadata = std::move(metadata);
    return r;
}

std::chrono::sys_time<std::chrono::nanoseconds> CommandResponse::now() {
    // The cast fixes the unit at nanoseconds, whatever tick the platform's system clock uses.
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

nlohmann::ordered_json CommandResponse::to_json() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["success"] = success;
    j["message"] = message;
    j["action"] = std::string(action_type_name(action));
    j["timestamp"] = rfc3339_utc(timestamp);
    j["metadata"] = metadata ? metadata_to_json(*metadata) : nlohmann::ordered_json(nullptr);
    return j;
}

std::string CommandResponse::body() const {
    // Invalid UTF-8 in a message is replaced rather than making the whole reply fail.
    return to_json().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace velto::core
