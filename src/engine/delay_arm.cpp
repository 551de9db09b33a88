/*
 * Performs a wait action by resolving its duration, pausing on the run's clock and reporting the
 * length.
 */
#include "engine/delay_arm.hpp"

#include <fmt/format.h>

#include "core/logging.hpp"
#include "engine/context.hpp"
#include "engine/repetition.hpp"

namespace velto::engine {

ActionResult delay_arm(const MacroAction& action, RunContext& context) {
    auto ms = delay_duration_ms(action);
    if (!ms) return std::unexpected(std::move(ms.error()));
    core::Logger::log(core::LogCategory::System, fmt::format("Executing delay: {}ms", *ms));
    // Going through the context's clock lets a supplied Pacing take the place of the system's.
    context.clock().pause(*ms);
    return core::CommandResponse::make_success(core::ActionType::KeyPress, fmt::format("Delay of {}ms executed", *ms));
}

}  // namespace velto::engine
