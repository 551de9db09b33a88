#pragma once
// A timing for key tests: waits are not waited but written into one list with the key
// events of the journal, in the order they happened; random holds take the lower bound.

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "input/keyboard/timing.hpp"
#include "platform/fake/fake_input.hpp"

namespace velto::input::keyboard::test {

class RecordingTiming final : public Timing {
public:
    explicit RecordingTiming(std::shared_ptr<platform::fake::InputJournal> journal) : journal_(std::move(journal)) {}

    void sleep_ms(std::uint32_t ms) override {
        catch_up();
        steps_.push_back(fmt::format("wait {}", ms));
    }
    std::uint32_t uniform(std::uint32_t a, std::uint32_t b) override {
        draws_.push_back({a, b});
        return std::min(a, b);
    }

    // The key events and the waits, in order.
    std::vector<std::string> steps() {
        catch_up();
        return steps_;
    }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& draws() const { return draws_; }

private:
    void catch_up() {
        auto entries = journal_->entries();
        for (std::size_t i = seen_; i < entries.size(); ++i) steps_.push_back(entries[i]);
        seen_ = entries.size();
    }

    std::shared_ptr<platform::fake::InputJournal> journal_;
    std::vector<std::string> steps_;
    std::size_t seen_ = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> draws_;
};

}  // namespace velto::input::keyboard::test
