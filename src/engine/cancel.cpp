/*
 * Splits a wait into short sleeps, with a look at the cancel flag before each one and after the
 * last.
 */
#include "engine/cancel.hpp"

#include <algorithm>
#include <thread>

namespace velto::engine {

bool sleep_unless_cancelled(const CancelToken& cancel, std::uint64_t ms) {
    const auto slice = static_cast<std::uint64_t>(kCancelSlice.count());
    auto next = std::chrono::steady_clock::now();
    std::uint64_t remaining = ms;
    while (true) {
        if (cancel.is_cancelled()) return false;
        if (remaining == 0) return true;
        const std::uint64_t step = std::min(remaining, slice);
        // Each deadline is set from the previous one, not from the current time: a wait of 120 ms
        // ends its slices at 50, 100 and 120.
        next += std::chrono::milliseconds(step);
        if (cancel.can_cancel()) {
            if (core::wait_for_stop(cancel.flag(), next)) return false;
        } else {
            std::this_thread::sleep_until(next);
        }
        remaining -= step;
    }
}

}  // namespace velto::engine
