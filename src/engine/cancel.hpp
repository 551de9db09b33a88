#pragma once
// Cooperative cancellation of a run: the stop command sets the run's shared flag, and the
// run looks at it between actions and between the slices of every wait it sleeps; a stop
// made through request_stop also wakes the wait at once.

#include <chrono>
#include <cstdint>

#include "core/executions.hpp"

namespace velto::engine {

// Longest stretch a cancellable wait sleeps before looking at the flag again: a stop takes
// effect within this time.
inline constexpr std::chrono::milliseconds kCancelSlice{50};

// A run's view of its cancel flag. A run without one (a macro file, an untracked run)
// cannot be stopped, and so never repeats an action without end.
class CancelToken {
public:
    CancelToken() = default;
    explicit CancelToken(core::CancelFlag flag) : flag_(std::move(flag)) {}

    bool can_cancel() const { return flag_ != nullptr; }
    bool is_cancelled() const { return flag_ != nullptr && flag_->load(std::memory_order_acquire); }
    const core::CancelFlag& flag() const { return flag_; }

private:
    core::CancelFlag flag_;
};

// Sleeps `ms` milliseconds in slices of at most kCancelSlice, on a fixed schedule so the
// slices do not add up drift. False as soon as the flag is seen set (before the first
// slice too, so a zero wait still reports a stop already asked for), true otherwise.
bool sleep_unless_cancelled(const CancelToken& cancel, std::uint64_t ms);

}  // namespace velto::engine
