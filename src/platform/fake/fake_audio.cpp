/*
 * Keeps a volume and a mute flag in memory and answers the Audio calls from them. Each call checks
 * unreachable first, and changes then check refuse_changes, so unreachable's text wins when both
 * are set.
 */
#include "platform/fake/fake_audio.hpp"

#include <fmt/format.h>

namespace velto::platform::fake {

std::expected<double, std::string> FakeAudio::volume() {
    std::lock_guard lock(mutex_);
    if (unreachable) return std::unexpected(*unreachable);
    return level;
}

std::expected<void, std::string> FakeAudio::set_volume(double fraction) {
    std::lock_guard lock(mutex_);
    if (unreachable) return std::unexpected(*unreachable);
    if (refuse_changes) return std::unexpected(*refuse_changes);
    // Logged only after both checks, so a refused change leaves neither an entry nor a new level.
    // The fraction is stored unclamped: 1.5 reads back as 1.5.
    changes_.push_back(fmt::format("set {}", fraction));
    level = fraction;
    return {};
}

std::expected<bool, std::string> FakeAudio::muted() {
    std::lock_guard lock(mutex_);
    if (unreachable) return std::unexpected(*unreachable);
    return is_muted;
}

std::expected<void, std::string> FakeAudio::toggle_mute() {
    std::lock_guard lock(mutex_);
    if (unreachable) return std::unexpected(*unreachable);
    if (refuse_changes) return std::unexpected(*refuse_changes);
    changes_.push_back("toggle mute");
    is_muted = !is_muted;
    return {};
}

std::vector<std::string> FakeAudio::changes() const {
    std::lock_guard lock(mutex_);
    return changes_;
}

}  // namespace velto::platform::fake
