#pragma once
// Input for unit tests: nothing reaches a display; every call is recorded in one journal
// shared by the pointer and the keyboard ("press left", "release left", "move 10 20",
// "move by 5 -3", "key down 0xffe3", "key up 0x76"), in order, and answers as the test set
// it up. What is pressed and not released is kept, as a real display would.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/input.hpp"

namespace velto::platform::fake {

class InputJournal {
public:
    std::vector<std::string> entries() const;
    void clear();
    // The n-th call from now on (0: the next) fails with `error`, and so does nothing.
    void fail_call(std::size_t n, std::string error);
    // Every call fails from now on (a display that went away).
    void fail_all(std::string error);

    std::set<MouseButton> buttons_down() const;
    std::set<KeySym> keys_down() const;
    PointerPosition position() const;

private:
    friend class FakePointer;
    friend class FakeKeyboard;
    InputResult record(std::string entry);

    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
    std::size_t calls_ = 0;
    std::optional<std::pair<std::size_t, std::string>> failing_;
    std::optional<std::string> all_failing_;
    std::set<MouseButton> buttons_;
    std::set<KeySym> keys_;
    PointerPosition position_;
};

const char* button_name(MouseButton button);  // "left", "right", "middle", "back", "forward"

class FakePointer : public Pointer {
public:
    explicit FakePointer(std::shared_ptr<InputJournal> journal) : journal_(std::move(journal)) {}
    InputResult press(MouseButton button) override;
    InputResult release(MouseButton button) override;
    InputResult move_to(int x, int y) override;
    InputResult move_by(int dx, int dy) override;
    std::expected<PointerPosition, std::string> position() override;
    // Recorded as "release held" when something was down, then one "release …" per button.
    void release_held() override;
    // The buttons down among these, each recorded as "release … (left over)".
    std::expected<std::vector<MouseButton>, std::string> release_if_down(std::span<const MouseButton> buttons) override;

private:
    std::shared_ptr<InputJournal> journal_;
};

class FakeKeyboard : public Keyboard {
public:
    explicit FakeKeyboard(std::shared_ptr<InputJournal> journal) : journal_(std::move(journal)) {}
    InputResult press(KeySym key) override;
    InputResult release(KeySym key) override;
    void release_held() override;
    // The keys down among these, each recorded as "key up … (left over)".
    std::expected<std::vector<KeySym>, std::string> release_if_down(std::span<const KeySym> keys) override;

private:
    std::shared_ptr<InputJournal> journal_;
};

// A clipboard in memory.
class FakeClipboard : public Clipboard {
public:
    InputResult set_text(const std::string& utf8) override;
    std::expected<std::string, std::string> text() override;

    // Offered images replace the text (text() then finds none), as on a real clipboard.
    InputResult set_png(std::string png) override;
    // The last image set, if it is still what the clipboard holds.
    std::optional<std::string> png() const;
    std::size_t images_set() const;

    // Every text set so far, in order.
    std::vector<std::string> history() const;
    void refuse(std::string error);

private:
    mutable std::mutex mutex_;
    std::optional<std::string> text_;
    std::vector<std::string> history_;
    std::optional<std::string> refusal_;
    std::optional<std::string> png_;
    std::size_t images_set_ = 0;
};

}  // namespace velto::platform::fake
