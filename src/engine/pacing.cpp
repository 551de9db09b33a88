#include "engine/pacing.hpp"

#include <chrono>
#include <thread>

namespace velto::engine {
namespace {

class SystemPacing final : public Pacing {
public:
    void pause(std::uint64_t ms) override {
        // In pieces of a day: a duration near the top of the range does not fit the clock's
        // own count of nanoseconds.
        constexpr std::uint64_t kPiece = 24ull * 60 * 60 * 1000;
        while (ms > 0) {
            const std::uint64_t step = ms < kPiece ? ms : kPiece;
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
            ms -= step;
        }
    }
    bool sleep_unless_cancelled(const CancelToken& cancel, std::uint64_t ms) override {
        return engine::sleep_unless_cancelled(cancel, ms);
    }
};

}  // namespace

Pacing& system_pacing() {
    static SystemPacing pacing;
    return pacing;
}

}  // namespace velto::engine
