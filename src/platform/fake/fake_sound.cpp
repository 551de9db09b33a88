/*
 * Logs each sound request and then answers with success or the configured error. Theme sounds and
 * the bell have separate refusals but share one log, which keeps their relative order.
 */
#include "platform/fake/fake_sound.hpp"

namespace velto::platform::fake {

std::expected<void, std::string> FakeSound::play_theme_sound(std::string_view event_id) {
    std::lock_guard lock(mutex_);
    // Logged before the refusal is checked, so a failed sound is still listed.
    calls_.push_back("theme " + std::string(event_id));
    if (theme_refusal_) return std::unexpected(*theme_refusal_);
    return {};
}

std::expected<void, std::string> FakeSound::ring_bell() {
    std::lock_guard lock(mutex_);
    calls_.emplace_back("bell");
    if (bell_refusal_) return std::unexpected(*bell_refusal_);
    return {};
}

std::vector<std::string> FakeSound::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeSound::refuse_theme_sounds(std::string error) {
    std::lock_guard lock(mutex_);
    theme_refusal_ = std::move(error);
}

void FakeSound::refuse_bell(std::string error) {
    std::lock_guard lock(mutex_);
    bell_refusal_ = std::move(error);
}

}  // namespace velto::platform::fake
