/*
 * Connects the names of the mouse commands to the operations that carry them out. Each handler
 * builds its Hands from the context's platform, runs the operation on the system's timing and
 * passes the result through one helper, which logs a failure and turns a success into JSON.
 */
#include "input/mouse/commands.hpp"

#include "core/logging.hpp"
#include "dispatch/registry.hpp"
#include "input/mouse/click.hpp"
#include "input/mouse/position.hpp"

namespace velto::input::mouse {

namespace {

using dispatch::CommandContext;
using Answer = std::expected<nlohmann::ordered_json, core::AppError>;

template <class T>
Answer answer(std::expected<T, core::AppError> result) {
    if (!result) {
        core::Logger::log(core::LogCategory::Error, result.error().to_string());
        return std::unexpected(std::move(result.error()));
    }
    // A command response brings its own JSON form; other results, such as the pointer's position,
    // go through their to_json overload. The branch is chosen at compile time, so each type needs
    // only its own conversion.
    if constexpr (std::is_same_v<T, core::CommandResponse>) return result->to_json();
    else return nlohmann::ordered_json(*result);
}

using PointOperation = std::expected<core::CommandResponse, core::AppError> (*)(std::int32_t, std::int32_t, const Hands&);

// Wraps operations that share the signature of a point and hands. The lambda copies the function
// pointer, so it stays valid after this call returns.
auto at_point(PointOperation operation) {
    return [operation](CommandContext& ctx, std::int32_t x, std::int32_t y) -> Answer {
        return answer(operation(x, y, hands_of(&ctx.platform)));
    };
}

}  // namespace

void register_mouse_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::Mouse);
    registry.add("left_click", at_point(&left_click));
    registry.add("right_click", at_point(&right_click));
    registry.add("middle_click", at_point(&middle_click));
    registry.add("click_at_position", at_point(&left_click));
    registry.add("move_mouse_to", at_point(&move_mouse_to));
    registry.add("execute_mouse_click", [](CommandContext& ctx, const MouseClickParameters& parameters) -> Answer {
        return answer(execute_mouse_click(parameters, hands_of(&ctx.platform)));
    });
    registry.add("execute_mouse_movement", [](CommandContext& ctx, const MouseMovementParameters& parameters) -> Answer {
        return answer(execute_mouse_movement(parameters, hands_of(&ctx.platform)));
    });
    registry.add("get_current_mouse_position",
                 [](CommandContext& ctx) -> Answer { return answer(get_mouse_position(hands_of(&ctx.platform))); });
}

}  // namespace velto::input::mouse
