/*
 * Stands in for the hot key listener by keeping rendered key texts in a set and a log of the
 * calls. Registering and unregistering change the set, while press and release pass the key
 * straight to the handler that start() stored. They don't consult the set, so a key that was never
 * registered still reaches the handler.
 */
#include "platform/fake/fake_hotkeys.hpp"

#include <algorithm>

namespace velto::platform::fake {

std::expected<void, std::string> FakeHotKeys::start(HotKeyHandler handler) {
    std::lock_guard lock(mutex_);
    // Logged before the error check, so calls() also shows attempts that failed.
    calls_.push_back("start");
    if (!start_error_.empty()) return std::unexpected(start_error_);
    // The first handler stays: a second start() succeeds but its handler is dropped. After a
    // failed start none is stored, so press() returns false.
    if (!handler_) handler_ = std::move(handler);
    return {};
}

std::expected<void, std::string> FakeHotKeys::register_hot_key(const HotKey& key) {
    std::lock_guard lock(mutex_);
    const std::string text = render_hot_key(key);
    calls_.push_back("register " + text);
    // The refusal is matched on the rendered text and is not used up, so every retry fails too.
    // With two refusals for one text, the earlier one gives the error.
    for (const auto& [refused, error] : refused_)
        if (refused == text) return std::unexpected(error);
    registered_.insert(text);
    return {};
}

std::expected<void, std::string> FakeHotKeys::unregister_hot_key(const HotKey& key) {
    std::lock_guard lock(mutex_);
    const std::string text = render_hot_key(key);
    calls_.push_back("unregister " + text);
    // A failure returns before the erase, so the key still shows as registered. Without one,
    // unregistering an unknown key succeeds.
    if (!unregister_error_.empty()) return std::unexpected(unregister_error_);
    registered_.erase(text);
    return {};
}

void FakeHotKeys::set_held_modifiers(std::uint8_t modifiers) {
    std::lock_guard lock(mutex_);
    held_modifiers_ = modifiers;
}

std::uint8_t FakeHotKeys::held_modifiers() const {
    std::lock_guard lock(mutex_);
    return held_modifiers_;
}

std::expected<void, std::string> FakeHotKeys::unregister_all() {
    std::lock_guard lock(mutex_);
    calls_.push_back("unregister all");
    if (!unregister_error_.empty()) return std::unexpected(unregister_error_);
    registered_.clear();
    return {};
}

bool FakeHotKeys::any_held(std::span<const KeySym> keys) {
    std::lock_guard lock(mutex_);
    return std::ranges::any_of(keys, [&](KeySym k) { return held_.contains(k); });
}

bool FakeHotKeys::press(const HotKey& key) {
    HotKeyHandler handler;
    {
        // The handler is copied under the lock and called after it is released, because a handler
        // that calls back into this object would otherwise deadlock on the mutex.
        std::lock_guard lock(mutex_);
        handler = handler_;
    }
    if (!handler) return false;
    handler(key, HotKeyState::Pressed);
    return true;
}

bool FakeHotKeys::release(const HotKey& key) {
    HotKeyHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = handler_;
    }
    if (!handler) return false;
    handler(key, HotKeyState::Released);
    return true;
}

void FakeHotKeys::refuse(std::string rendered, std::string error) {
    std::lock_guard lock(mutex_);
    refused_.emplace_back(std::move(rendered), std::move(error));
}

void FakeHotKeys::fail_start(std::string error) {
    std::lock_guard lock(mutex_);
    start_error_ = std::move(error);
}

void FakeHotKeys::fail_unregister(std::string error) {
    std::lock_guard lock(mutex_);
    unregister_error_ = std::move(error);
}

void FakeHotKeys::hold(KeySym key) {
    std::lock_guard lock(mutex_);
    held_.insert(key);
}

void FakeHotKeys::let_go(KeySym key) {
    std::lock_guard lock(mutex_);
    held_.erase(key);
}

std::set<std::string> FakeHotKeys::registered() const {
    std::lock_guard lock(mutex_);
    return registered_;
}

std::vector<std::string> FakeHotKeys::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeHotKeys::clear_calls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

}  // namespace velto::platform::fake
