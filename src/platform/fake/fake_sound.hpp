#pragma once
// Sounds for unit tests: nothing is heard; each call is recorded ("theme message",
// "bell") and answers as the test set it up.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sound.hpp"

namespace velto::platform::fake {

class FakeSound : public Sound {
public:
    std::expected<void, std::string> play_theme_sound(std::string_view event_id) override;
    std::expected<void, std::string> ring_bell() override;

    // Every call so far, in order: "theme {event id}" or "bell".
    std::vector<std::string> calls() const;

    // No theme sound can be played (no sound server): each fails with this text.
    void refuse_theme_sounds(std::string error);
    // There is no display to ring.
    void refuse_bell(std::string error);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::optional<std::string> theme_refusal_;
    std::optional<std::string> bell_refusal_;
};

}  // namespace velto::platform::fake
