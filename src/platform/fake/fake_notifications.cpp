/*
 * Records notifications and message boxes in two lists and lets a test refuse either kind. Message
 * boxes go through the UI runner if one is set, otherwise they are recorded on the calling thread.
 */
#include "platform/fake/fake_notifications.hpp"

namespace velto::platform::fake {

std::expected<std::uint32_t, std::string> FakeNotifications::notify(Notification notification) {
    std::lock_guard lock(mutex_);
    if (notify_refusal_) return std::unexpected(*notify_refusal_);
    shown_.push_back(std::move(notification));
    // The size after the push is the id, so the first notification gets 1 and 0 is never given
    // out.
    return static_cast<std::uint32_t>(shown_.size());
}

std::expected<void, std::string> FakeNotifications::message_box(const std::string& caption, const std::string& text) {
    UiRunner runner;
    {
        std::lock_guard lock(mutex_);
        if (box_refusal_) return std::unexpected(*box_refusal_);
        runner = ui_runner_;
    }
    // Takes the lock itself, so the runner must be called with the mutex free. It refers to this
    // call's caption and text, so a runner has to finish it before returning.
    auto record = [&] {
        std::lock_guard lock(mutex_);
        boxes_.emplace_back(caption, text);
    };
    if (runner) runner(record);
    else record();
    return {};
}

void FakeNotifications::set_ui_runner(UiRunner runner) {
    std::lock_guard lock(mutex_);
    ui_runner_ = std::move(runner);
}

std::vector<Notification> FakeNotifications::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::vector<std::pair<std::string, std::string>> FakeNotifications::boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

bool FakeNotifications::has_ui_runner() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(ui_runner_);
}

void FakeNotifications::refuse_notifications(std::string error) {
    std::lock_guard lock(mutex_);
    notify_refusal_ = std::move(error);
}

void FakeNotifications::refuse_message_boxes(std::string error) {
    std::lock_guard lock(mutex_);
    box_refusal_ = std::move(error);
}

bool FakeNotifications::activate(std::uint32_t id) {
    std::function<void()> action;
    {
        std::lock_guard lock(mutex_);
        if (id == 0 || id > shown_.size()) return false;
        // Ids are one ahead of the index: id 1 is shown_[0]. The action is copied so that it runs
        // unlocked and may itself call notify(). The entry stays, so it can be activated again.
        action = shown_[id - 1].on_default;
    }
    if (!action) return false;
    action();
    return true;
}

}  // namespace velto::platform::fake
