/*
 * Converts click and movement actions into the records the mouse library works on, then runs them
 * with the platform's mouse and the run's clock. Click conversion always yields a record, filling
 * gaps with defaults that depend on the action type, while movement conversion can fail and then
 * nothing is moved. Both arms build their timing object on the stack and lend its address to the
 * library for the length of one call. attach_mouse_arms connects the two arms to the catalogue.
 */
#include "actions/input/mouse_arm.hpp"

#include "engine/context.hpp"
#include "engine/params.hpp"
#include "platform/platform.hpp"

namespace velto::actions::input {

namespace mouse = velto::input::mouse;
using engine::get_i32_param;
using engine::get_string_param;
using engine::get_u32_param;
using nlohmann::json;

namespace {

// The run's clock for the pauses, so a run's pacing governs them too; the system's draws.
class RunTiming final : public mouse::Timing {
public:
    // Holds a reference only, so the run's pacing must outlive it.
    explicit RunTiming(engine::Pacing& pacing) : pacing_(pacing) {}
    void sleep_ms(std::uint32_t ms) override { pacing_.pause(ms); }
    int uniform(int a, int b) override { return mouse::system_timing().uniform(a, b); }

private:
    engine::Pacing& pacing_;
};

// A coordinate: an integer in the signed 64-bit range keeps its low 32 bits; anything else is 0.
std::int32_t coordinate(const json& value) {
    // get_i32_param looks values up by name in an object, so the bare value is wrapped under a
    // throwaway key. That way movement coordinates follow the same integer rules as click
    // coordinates: 10.5 gives 0, and 4294967306, which is 2^32 + 10, gives 10.
    json holder = json::object();
    holder["v"] = value;
    return get_i32_param(holder, "v", "v").value_or(0);
}

// The page's editors store camelCase keys, older actions snake_case ones: the first present
// wins, as for every other parameter.
const char* present_key(const json& params, const char* camel, const char* snake) {
    // The choice depends on presence, not on whether the value is usable. With neither name
    // present the snake_case one is returned, and the read that follows finds nothing and takes
    // its default.
    return params.is_object() && params.contains(camel) ? camel : snake;
}

}  // namespace

mouse::MouseClickParameters convert_to_mouse_parameters(const engine::MacroAction& action) {
    const json& params = action.parameters;
    const std::string& type = action.action_type;
    mouse::MouseClickParameters p;

    // Holds the button and click type that the action type implies. It stays empty for other types
    // such as "scroll", which then take the stricter reads below.
    std::optional<std::pair<const char*, const char*>> named;
    if (type == "left_click") named = {{"left", "simple"}};
    else if (type == "right_click") named = {{"right", "simple"}};
    else if (type == "middle_click") named = {{"middle", "simple"}};
    else if (type == "double_click") named = {{"left", "double"}};

    if (named) {
        // An unusable button counts as missing here: "right_click" with a button of 3 still gives
        // "right".
        p.button = get_string_param(params, "button", "button").value_or(named->first);
    } else {
        // Without an implied button the fallback is empty text, not "left".
        p.button = engine::get_required_string_param(params, "button").value_or(std::string());
    }
    p.click_phase = get_string_param(params, "clickPhase", "click_phase").value_or("complete");
    const char* click_type = present_key(params, "clickType", "click_type");
    if (named) {
        p.click_type = get_string_param(params, click_type, click_type).value_or(named->second);
    } else {
        // A value that is present but not text becomes empty text, while a missing one becomes
        // "simple": a scroll with a click type of 2 gives "".
        p.click_type = engine::get_required_string_param(params, click_type).value_or("simple");
    }
    p.position_mode = get_string_param(params, "positionMode", "position_mode").value_or("absolute");
    // The same distinction applies to the delay: absent gives "fixed", but a number gives empty
    // text.
    p.delay_type =
        engine::get_required_string_param(params, present_key(params, "delayType", "delay_type")).value_or("fixed");
    // Negative input counts as unusable, so -1 gives 100. The two bounds below have no default and
    // stay empty instead.
    p.fixed_delay = get_u32_param(params, "fixedDelay", "fixed_delay").value_or(100);
    p.min_delay = get_u32_param(params, "minDelay", "min_delay");
    p.max_delay = get_u32_param(params, "maxDelay", "max_delay");
    p.x = get_i32_param(params, "x", "x").value_or(0);
    p.y = get_i32_param(params, "y", "y").value_or(0);
    engine::read_random_offset_params(params, p);
    // On parameters that are not an object find returns end(), so the list stays empty. A plain
    // text value also gives no modifiers.
    if (auto list = params.find("modifiers"); list != params.end()) p.modifiers = engine::get_string_list_param(*list);
    // The count comes from the action itself, not from its parameters.
    p.repeat_count = action.repeat_count.value_or(1);
    return p;
}

std::expected<mouse::MouseMovementParameters, core::AppError> convert_to_movement_parameters(
    const engine::MacroAction& action) {
    const json& params = action.parameters;
    mouse::MouseMovementParameters p;
    p.movement_type = get_string_param(params, "movementType", "movement_type").value_or("absolute");
    // The page's movement editor stores the animation as "behavior".
    if (auto animation = engine::get_required_string_param(params, "animation")) p.animation = *animation;
    else p.animation = engine::get_required_string_param(params, "behavior").value_or("instant");
    p.duration = get_u32_param(params, "duration", "duration");
    // Required means present, not numeric: "7" passes and later becomes 0. As x is tested first,
    // an action lacking both coordinates reports x.
    auto x = engine::get_required_param(params, "x");
    if (!x) return std::unexpected(std::move(x.error()));
    auto y = engine::get_required_param(params, "y");
    if (!y) return std::unexpected(std::move(y.error()));
    p.x = coordinate(*x);
    p.y = coordinate(*y);
    engine::read_random_offset_params(params, p);
    p.repeat_count = action.repeat_count.value_or(1);
    return p;
}

engine::ActionResult mouse_arm(const engine::MacroAction& action, engine::RunContext& context) {
    mouse::MouseClickParameters parameters = convert_to_mouse_parameters(action);
    RunTiming timing(context.clock());
    // The library receives the address of timing, so timing must stay alive until this call
    // returns.
    return mouse::execute_mouse_click(std::move(parameters), mouse::hands_of(context.platform, &timing));
}

engine::ActionResult movement_arm(const engine::MacroAction& action, engine::RunContext& context) {
    auto parameters = convert_to_movement_parameters(action);
    // Returning here, before any timing or platform access, is what keeps a movement without
    // coordinates from moving the pointer.
    if (!parameters) return std::unexpected(std::move(parameters.error()));
    RunTiming timing(context.clock());
    return mouse::execute_mouse_movement(std::move(*parameters), mouse::hands_of(context.platform, &timing));
}

void attach_mouse_arms(engine::Catalogue& catalogue) {
    catalogue.attach(engine::Arm::Mouse, mouse_arm);
    catalogue.attach(engine::Arm::Movement, movement_arm);
}

}  // namespace velto::actions::input
