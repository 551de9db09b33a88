#pragma once
// A sound device in memory: a volume and a mute switch the test sets and reads back, and a
// server that can be made to go away or to refuse changes.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.hpp"

namespace velto::platform::fake {

class FakeAudio : public Audio {
public:
    std::expected<double, std::string> volume() override;
    std::expected<void, std::string> set_volume(double fraction) override;
    std::expected<bool, std::string> muted() override;
    std::expected<void, std::string> toggle_mute() override;

    // The device's state, as a test sets it up or reads it back.
    double level = 0.5;
    bool is_muted = false;
    // Every call fails with this text (a server that is not there: kNoEndpoint).
    std::optional<std::string> unreachable;
    // Reads work, changes fail with this text.
    std::optional<std::string> refuse_changes;

    // Every change asked for: "set 0.25", "toggle mute".
    std::vector<std::string> changes() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> changes_;
};

}  // namespace velto::platform::fake
