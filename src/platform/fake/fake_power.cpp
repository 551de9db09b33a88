/*
 * Answers power and backlight requests from memory, under one mutex. perform() counts a request
 * before it looks for a refusal, and refuse() turns its delay into a threshold on that same count.
 * A refused request is counted but never reaches the call list.
 */
#include "platform/fake/fake_power.hpp"

namespace velto::platform::fake {

const char* power_action_name(PowerAction action) {
    switch (action) {
        case PowerAction::Suspend: return "suspend";
        case PowerAction::Hibernate: return "hibernate";
        case PowerAction::Reboot: return "reboot";
        case PowerAction::PowerOff: return "power off";
        case PowerAction::LockSession: return "lock session";
        case PowerAction::EndSession: return "end session";
    }
    return "?";
}

std::expected<void, PowerFailure> FakePower::perform(PowerAction action) {
    std::lock_guard lock(mutex_);
    // n is the number of earlier requests for this action, refused ones included, so the first
    // request sees 0.
    std::size_t n = counts_[action]++;
    if (auto r = refusals_.find(action); r != refusals_.end() && n >= r->second.first)
        return std::unexpected(r->second.second);
    calls_.emplace_back(power_action_name(action));
    return {};
}

std::expected<std::uint32_t, std::string> FakePower::brightness_percent() {
    std::lock_guard lock(mutex_);
    if (!brightness) return std::unexpected(std::string("No backlight device"));
    return *brightness;
}

std::expected<void, std::string> FakePower::set_brightness_percent(std::uint32_t percent) {
    std::lock_guard lock(mutex_);
    if (!brightness) return std::unexpected(std::string("No backlight device"));
    if (refuse_brightness) return std::unexpected(*refuse_brightness);
    calls_.push_back("brightness " + std::to_string(percent));
    brightness = percent;
    return {};
}

std::vector<std::string> FakePower::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakePower::refuse(PowerAction action, PowerFailure failure, std::size_t after) {
    std::lock_guard lock(mutex_);
    // The threshold is absolute: after two suspends, refuse(Suspend, f, 1) stores 3, so the next
    // request (n = 2) still succeeds and the one after it (n = 3) fails.
    refusals_[action] = {counts_[action] + after, std::move(failure)};
}

}  // namespace velto::platform::fake
