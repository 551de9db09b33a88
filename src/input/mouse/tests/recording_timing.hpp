#pragma once
// A timing for tests: pauses are not waited but noted between the input calls they fell
// between, and random draws come from a script (the lower bound once it runs out).

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "input/mouse/hands.hpp"
#include "platform/fake/fake_input.hpp"

namespace velto::input::mouse::test {

class RecordingTiming final : public Timing {
public:
    explicit RecordingTiming(std::shared_ptr<platform::fake::InputJournal> journal) : journal_(std::move(journal)) {}

    void sleep_ms(std::uint32_t ms) override { sleeps_.emplace_back(journal_->entries().size(), ms); }
    int uniform(int a, int b) override {
        const int lo = std::min(a, b), hi = std::max(a, b);
        ranges_.emplace_back(lo, hi);
        if (draws_.empty()) return lo;
        const int v = draws_.front();
        draws_.pop_front();
        if (v < lo || v > hi) throw std::logic_error(fmt::format("scripted draw {} outside [{}, {}]", v, lo, hi));
        return v;
    }

    void script(std::vector<int> draws) { draws_.assign(draws.begin(), draws.end()); }
    // Every range drawn from so far, ordered bounds.
    const std::vector<std::pair<int, int>>& ranges() const { return ranges_; }
    std::vector<std::uint32_t> sleeps() const {
        std::vector<std::uint32_t> out;
        for (const auto& s : sleeps_) out.push_back(s.second);
        return out;
    }
    // The journal with "sleep N" where each pause fell.
    std::vector<std::string> sequence() const {
        std::vector<std::string> entries = journal_->entries();
        std::vector<std::string> out;
        std::size_t s = 0;
        for (std::size_t i = 0; i <= entries.size(); ++i) {
            while (s < sleeps_.size() && sleeps_[s].first == i) out.push_back(fmt::format("sleep {}", sleeps_[s++].second));
            if (i < entries.size()) out.push_back(entries[i]);
        }
        return out;
    }

private:
    std::shared_ptr<platform::fake::InputJournal> journal_;
    std::vector<std::pair<std::size_t, std::uint32_t>> sleeps_;
    std::deque<int> draws_;
    std::vector<std::pair<int, int>> ranges_;
};

}  // namespace velto::input::mouse::test
