#include "core/managed_state.hpp"

namespace velto {

void PendingUpdate::set(std::optional<nlohmann::json> update) {
    std::lock_guard lock(mutex_);
    update_ = std::move(update);
}

bool PendingUpdate::has_pending() const {
    std::lock_guard lock(mutex_);
    return update_.has_value();
}

std::optional<nlohmann::json> PendingUpdate::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(update_, std::nullopt);
}

std::optional<nlohmann::json> PendingUpdate::peek() const {
    std::lock_guard lock(mutex_);
    return update_;
}

}  // namespace velto
