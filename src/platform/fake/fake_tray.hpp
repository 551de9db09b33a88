#pragma once
// A tray for unit tests: it keeps what it was created with, and clicks are played by the
// test instead of a user.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/tray.hpp"

namespace velto::platform::fake {

class FakeTray : public Tray {
public:
    explicit FakeTray(TrayOptions options, std::shared_ptr<std::atomic<bool>> host = {})
        : options_(std::move(options)), host_(host ? std::move(host) : std::make_shared<std::atomic<bool>>(true)) {}
    const std::string& id() const override { return options_.id; }
    bool host_present() const override { return host_->load(); }
    const TrayOptions& options() const { return options_; }

    // As a click on the menu item with this id (any text, as the host could send).
    void click(const std::string& item_id) const;
    // As a middle click on the icon: a click of the item it stands for, if any.
    void activate_secondary() const;

private:
    TrayOptions options_;
    std::shared_ptr<std::atomic<bool>> host_;
};

// Stands for the system: its factory makes FakeTrays, remembers the last one made, and
// can be told to refuse.
class FakeTrayHost {
public:
    TrayFactory factory();
    FakeTray* last() const { return last_; }
    int created() const { return created_; }
    void refuse_with(std::string error) { refusal_ = std::move(error); }
    // Whether a host shows the trays made here (default: yes); it can come and go.
    void set_host_present(bool present) { host_->store(present); }

private:
    std::shared_ptr<std::atomic<bool>> host_ = std::make_shared<std::atomic<bool>>(true);
    FakeTray* last_ = nullptr;  // owned by whoever holds the returned tray
    int created_ = 0;
    std::optional<std::string> refusal_;
};

}  // namespace velto::platform::fake
