#pragma once
// A run's clock that records the pauses an arm asks for instead of waiting them out, so
// tests check the fixed pauses of an action without spending them.

#include <cstdint>
#include <vector>

#include "engine/pacing.hpp"

namespace velto::test {

class RecordedPauses final : public engine::Pacing {
public:
    void pause(std::uint64_t ms) override { pauses.push_back(ms); }
    bool sleep_unless_cancelled(const engine::CancelToken&, std::uint64_t ms) override {
        pauses.push_back(ms);
        return true;
    }
    std::vector<std::uint64_t> pauses;
};

}  // namespace velto::test
