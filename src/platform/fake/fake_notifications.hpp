#pragma once
// Notifications for unit tests: nothing reaches a desktop. Each notification and message
// box is recorded; the test can refuse either and activate a shown notification as a
// click would.

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/notifications.hpp"

namespace velto::platform::fake {

class FakeNotifications : public Notifications {
public:
    std::expected<std::uint32_t, std::string> notify(Notification notification) override;
    std::expected<void, std::string> message_box(const std::string& caption, const std::string& text) override;
    void set_ui_runner(UiRunner runner) override;

    // Every notification taken so far, in order; its id is its place in this list plus one.
    std::vector<Notification> shown() const;
    // Every message box so far: caption and text.
    std::vector<std::pair<std::string, std::string>> boxes() const;
    // Whether a UI runner was handed in.
    bool has_ui_runner() const;

    // No service takes a notification: each fails with this text.
    void refuse_notifications(std::string error);
    // No message box can be shown.
    void refuse_message_boxes(std::string error);
    // The user clicks the notification of this id: its default action runs, on this
    // thread. False when it has none.
    bool activate(std::uint32_t id);

private:
    mutable std::mutex mutex_;
    std::vector<Notification> shown_;
    std::vector<std::pair<std::string, std::string>> boxes_;
    std::optional<std::string> notify_refusal_;
    std::optional<std::string> box_refusal_;
    UiRunner ui_runner_;
};

}  // namespace velto::platform::fake
