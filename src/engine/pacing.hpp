#pragma once
// How a run spends its time between actions. Runs use the system's clock; tests and the
// benchmark hand in their own, to see which pauses a run asks for without waiting them out.

#include <cstdint>

#include "engine/cancel.hpp"

namespace velto::engine {

class Pacing {
public:
    virtual ~Pacing() = default;
    // A plain pause that a stop does not shorten (the gap between two actions, the delay
    // arm of runs without a loop of their own).
    virtual void pause(std::uint64_t ms) = 0;
    // Waits, delays and repetition pauses: cut short by a stop (see sleep_unless_cancelled).
    virtual bool sleep_unless_cancelled(const CancelToken& cancel, std::uint64_t ms) = 0;
};

// The real clock, shared by every run.
Pacing& system_pacing();

}  // namespace velto::engine
