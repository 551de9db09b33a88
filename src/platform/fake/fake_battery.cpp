/*
 * Answers status() with the stored status or the stored error, under one mutex.
 */
#include "platform/fake/fake_battery.hpp"

namespace velto::platform::fake {

std::expected<PowerSupplyStatus, std::string> FakeBattery::status() {
    std::lock_guard lock(mutex_);
    // Counted before the error check, so failed readings count too. The stored status survives a
    // failure and returns once the error is cleared.
    ++readings_;
    if (error_) return std::unexpected(*error_);
    return status_;
}

void FakeBattery::set(PowerSupplyStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void FakeBattery::fail_with(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
}

int FakeBattery::readings() const {
    std::lock_guard lock(mutex_);
    return readings_;
}

}  // namespace velto::platform::fake
