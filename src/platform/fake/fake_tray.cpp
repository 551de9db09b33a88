/*
 * Plays clicks into the handler a tray was created with, and builds such trays through a factory.
 */
#include "platform/fake/fake_tray.hpp"

namespace velto::platform::fake {

void FakeTray::click(const std::string& item_id) const {
    if (options_.on_menu_click) options_.on_menu_click(item_id);
}

void FakeTray::activate_secondary() const {
    if (!options_.secondary_activate_item.empty()) click(options_.secondary_activate_item);
}

TrayFactory FakeTrayHost::factory() {
    // The lambda captures this, so the host must outlive the factory. Refusals are checked at each
    // creation, and the shared flag reaches existing trays.
    return [this](TrayOptions options) -> TrayResult {
        if (refusal_) return std::unexpected(*refusal_);
        auto tray = std::make_unique<FakeTray>(std::move(options), host_);
        last_ = tray.get();
        ++created_;
        return tray;
    };
}

}  // namespace velto::platform::fake
