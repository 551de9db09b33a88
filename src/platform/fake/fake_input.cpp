/*
 * Records pointer and keyboard calls in a shared InputJournal and keeps what is down and where the
 * pointer is. Presses, releases and moves go through record(), which decides whether the call
 * fails, and the state changes only when it succeeded. The clean-up calls write their entries
 * directly, so they don't advance the count that fail_call() relies on. FakeClipboard is separate,
 * with its own mutex and state.
 */
#include "platform/fake/fake_input.hpp"

#include <fmt/format.h>

namespace velto::platform::fake {

const char* button_name(MouseButton button) {
    switch (button) {
        case MouseButton::Left: return "left";
        case MouseButton::Right: return "right";
        case MouseButton::Middle: return "middle";
        case MouseButton::Back: return "back";
        case MouseButton::Forward: return "forward";
    }
    return "?";
}

std::vector<std::string> InputJournal::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

void InputJournal::clear() {
    std::lock_guard lock(mutex_);
    // Only the entries go: held buttons and keys, the position, the call count and any planned
    // failure stay.
    entries_.clear();
}

void InputJournal::fail_call(std::size_t n, std::string error) {
    std::lock_guard lock(mutex_);
    // Stored as an absolute call number. With 3 calls made, n = 0 targets call 3, the next one,
    // and n = 2 targets call 5. A new plan replaces one still pending.
    failing_ = std::make_pair(calls_ + n, std::move(error));
}

void InputJournal::fail_all(std::string error) {
    std::lock_guard lock(mutex_);
    all_failing_ = std::move(error);
}

std::set<MouseButton> InputJournal::buttons_down() const {
    std::lock_guard lock(mutex_);
    return buttons_;
}

std::set<KeySym> InputJournal::keys_down() const {
    std::lock_guard lock(mutex_);
    return keys_;
}

PointerPosition InputJournal::position() const {
    std::lock_guard lock(mutex_);
    return position_;
}

// Called with the lock held.
InputResult InputJournal::record(std::string entry) {
    // Numbers start at 0 and failed calls take one too, so a planned failure counts attempts, not
    // entries.
    const std::size_t call = calls_++;
    if (all_failing_) return std::unexpected(*all_failing_);
    if (failing_ && failing_->first == call) {
        // Copied out first, because reset() destroys the stored text. Clearing the plan makes it
        // fail a single call.
        std::string error = failing_->second;
        failing_.reset();
        return std::unexpected(std::move(error));
    }
    entries_.push_back(std::move(entry));
    return {};
}

InputResult FakePointer::press(MouseButton button) {
    // The journal's lock is held across record() and the state change, so no reader sees an entry
    // without its effect.
    std::lock_guard lock(journal_->mutex_);
    auto r = journal_->record(fmt::format("press {}", button_name(button)));
    if (r) journal_->buttons_.insert(button);
    return r;
}

InputResult FakePointer::release(MouseButton button) {
    std::lock_guard lock(journal_->mutex_);
    auto r = journal_->record(fmt::format("release {}", button_name(button)));
    if (r) journal_->buttons_.erase(button);
    return r;
}

InputResult FakePointer::move_to(int x, int y) {
    std::lock_guard lock(journal_->mutex_);
    auto r = journal_->record(fmt::format("move {} {}", x, y));
    if (r) journal_->position_ = {x, y};
    return r;
}

InputResult FakePointer::move_by(int dx, int dy) {
    std::lock_guard lock(journal_->mutex_);
    auto r = journal_->record(fmt::format("move by {} {}", dx, dy));
    // Relative to the tracked position, with no screen edge to stop it: from 10 20, a move by 5 -3
    // ends at 15 17.
    if (r) journal_->position_ = {journal_->position_.x + dx, journal_->position_.y + dy};
    return r;
}

std::expected<PointerPosition, std::string> FakePointer::position() {
    std::lock_guard lock(journal_->mutex_);
    // Reading the position is neither recorded nor counted, so fail_call() cannot hit it; only
    // fail_all() does.
    if (journal_->all_failing_) return std::unexpected(*journal_->all_failing_);
    return journal_->position_;
}

void FakePointer::release_held() {
    std::lock_guard lock(journal_->mutex_);
    // With nothing down no entry is written. Otherwise the buttons are released in the set's
    // order, not the order they were pressed, and this works even after fail_all().
    if (journal_->buttons_.empty()) return;
    journal_->entries_.push_back("release held");
    for (MouseButton b : journal_->buttons_) journal_->entries_.push_back(fmt::format("release {}", button_name(b)));
    journal_->buttons_.clear();
}

std::expected<std::vector<MouseButton>, std::string> FakePointer::release_if_down(std::span<const MouseButton> buttons) {
    std::lock_guard lock(journal_->mutex_);
    if (journal_->all_failing_) return std::unexpected(*journal_->all_failing_);
    std::vector<MouseButton> released;
    for (MouseButton b : buttons) {
        // Erasing doubles as the test for being down, so a button listed twice is released and
        // reported once. With left down, asking for left, right, left returns just left.
        if (journal_->buttons_.erase(b) == 0) continue;
        journal_->entries_.push_back(fmt::format("release {} (left over)", button_name(b)));
        released.push_back(b);
    }
    return released;
}

InputResult FakeKeyboard::press(KeySym key) {
    std::lock_guard lock(journal_->mutex_);
    auto r = journal_->record(fmt::format("key down {:#x}", key));
    if (r) journal_->keys_.insert(key);
    return r;
}

InputResult FakeKeyboard::release(KeySym key) {
    std::lock_guard lock(journal_->mutex_);
    auto r = journal_->record(fmt::format("key up {:#x}", key));
    if (r) journal_->keys_.erase(key);
    return r;
}

void FakeKeyboard::release_held() {
    std::lock_guard lock(journal_->mutex_);
    if (journal_->keys_.empty()) return;
    journal_->entries_.push_back("release held");
    for (KeySym k : journal_->keys_) journal_->entries_.push_back(fmt::format("key up {:#x}", k));
    journal_->keys_.clear();
}

std::expected<std::vector<KeySym>, std::string> FakeKeyboard::release_if_down(std::span<const KeySym> keys) {
    std::lock_guard lock(journal_->mutex_);
    if (journal_->all_failing_) return std::unexpected(*journal_->all_failing_);
    std::vector<KeySym> released;
    for (KeySym k : keys) {
        // As for buttons, keys that are not down are skipped without an entry, and the result
        // keeps the order of the request.
        if (journal_->keys_.erase(k) == 0) continue;
        journal_->entries_.push_back(fmt::format("key up {:#x} (left over)", k));
        released.push_back(k);
    }
    return released;
}

InputResult FakeClipboard::set_text(const std::string& utf8) {
    std::lock_guard lock(mutex_);
    if (refusal_) return std::unexpected(*refusal_);
    text_ = utf8;
    // Text and image exclude each other: setting one drops the other. The history keeps earlier
    // texts even after an image replaces them.
    png_.reset();
    history_.push_back(utf8);
    return {};
}

std::expected<std::string, std::string> FakeClipboard::text() {
    std::lock_guard lock(mutex_);
    if (refusal_) return std::unexpected(*refusal_);
    if (!text_) return std::unexpected(std::string("the clipboard holds no text"));
    return *text_;
}

InputResult FakeClipboard::set_png(std::string png) {
    std::lock_guard lock(mutex_);
    if (refusal_) return std::unexpected(*refusal_);
    text_.reset();
    png_ = std::move(png);
    ++images_set_;
    return {};
}

// Inspection for the test, so it ignores a refusal and still shows what was held before it.
std::optional<std::string> FakeClipboard::png() const {
    std::lock_guard lock(mutex_);
    return png_;
}

std::size_t FakeClipboard::images_set() const {
    std::lock_guard lock(mutex_);
    return images_set_;
}

std::vector<std::string> FakeClipboard::history() const {
    std::lock_guard lock(mutex_);
    return history_;
}

void FakeClipboard::refuse(std::string error) {
    std::lock_guard lock(mutex_);
    refusal_ = std::move(error);
}

}  // namespace velto::platform::fake
