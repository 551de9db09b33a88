#pragma once
// Pointer movement and position: instant, along a straight line in timed steps ("smooth"),
// or along a randomised curve with easing, variable pauses and jitter ("human").

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/command_response.hpp"
#include "core/error.hpp"
#include "core/json_read.hpp"
#include "input/mouse/hands.hpp"

namespace velto::input::mouse {

struct MouseMovementParameters {
    std::string movement_type;              // "relative": x, y are added to the position at each repetition
    std::string animation;                  // "instant", "smooth", "human"; else instant
    std::optional<std::uint32_t> duration;  // ms, 100 when absent
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool enable_random_offset = false;
    std::int32_t random_offset_min_x = 0;
    std::int32_t random_offset_max_x = 0;
    std::int32_t random_offset_min_y = 0;
    std::int32_t random_offset_max_y = 0;
    std::uint32_t repeat_count = 1;

    bool operator==(const MouseMovementParameters&) const = default;
};

std::expected<MouseMovementParameters, std::string> read_mouse_movement_parameters(const nlohmann::json& value);

struct MousePosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const MousePosition&) const = default;
};
// {"x", "y"} in that order.
void to_json(nlohmann::ordered_json& j, const MousePosition& p);

// The pointer's position; a position the display cannot tell is (0, 0). Without a pointer:
// System Permission.
std::expected<MousePosition, core::AppError> get_mouse_position(const Hands& hands);
// The same for the operations that work from it: (0, 0) also without a pointer.
MousePosition current_position_or_origin(const Hands& hands);

std::expected<core::CommandResponse, core::AppError> move_mouse_to(std::int32_t x, std::int32_t y, const Hands& hands);
std::expected<core::CommandResponse, core::AppError> execute_mouse_movement(MouseMovementParameters parameters,
                                                                            const Hands& hands);

}  // namespace velto::input::mouse

namespace velto::core::json_read {
template <>
struct Reader<input::mouse::MouseMovementParameters> {
    static Read<input::mouse::MouseMovementParameters> read(const nlohmann::json& v) {
        return input::mouse::read_mouse_movement_parameters(v);
    }
};
}  // namespace velto::core::json_read
