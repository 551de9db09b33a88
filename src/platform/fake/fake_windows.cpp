/*
 * A desktop held in memory answers the window calls, so tests can run without a real one. add()
 * gives a window its state and its place in stacking_, later calls change them, and the test reads
 * the outcome back as copies. Calls that change one window go through begin(), which writes the
 * journal entry before it decides whether the call fails, so refused calls leave a trace too. Each
 * public method takes the one mutex that guards all the fields.
 */
#include "platform/fake/fake_windows.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace velto::platform::fake {

namespace {
std::string id_text(WindowId id) { return fmt::format("0x{:08X}", id); }
}  // namespace

void FakeWindows::add(WindowId id, WindowRect frame) {
    std::lock_guard lock(mutex_);
    windows_[id] = Window{frame};
    // An id added a second time must leave its old place first, or stacking_ would hold it twice;
    // it ends on top with a fresh state.
    std::erase(stacking_, id);
    stacking_.push_back(id);
}

std::optional<FakeWindows::Window> FakeWindows::window(WindowId id) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(id);
    if (it == windows_.end()) return std::nullopt;
    return it->second;
}

void FakeWindows::set(WindowId id, const Window& window) {
    std::lock_guard lock(mutex_);
    // Replaces the state alone and leaves stacking_ as it is, so a window needs add() first to
    // have a place in the order.
    windows_[id] = window;
}

std::vector<WindowId> FakeWindows::stacking() const {
    std::lock_guard lock(mutex_);
    return stacking_;
}

std::optional<WindowId> FakeWindows::active() const {
    std::lock_guard lock(mutex_);
    return active_;
}

bool FakeWindows::showing_desktop() const {
    std::lock_guard lock(mutex_);
    return showing_desktop_;
}

std::vector<std::string> FakeWindows::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

void FakeWindows::clear_journal() {
    std::lock_guard lock(mutex_);
    journal_.clear();
}

void FakeWindows::set_screen(ScreenSize size) {
    std::lock_guard lock(mutex_);
    screen_ = size;
}

void FakeWindows::fail(const std::string& operation, std::string error) {
    std::lock_guard lock(mutex_);
    // The entry stays until another call for the same operation replaces its text.
    failing_[operation] = std::move(error);
}

void FakeWindows::set_desktop_toggle(bool available) {
    std::lock_guard lock(mutex_);
    desktop_toggle_ = available;
}

// The caller must hold mutex_, which is not recursive. A set failure is looked up before the id,
// so it wins even for an unknown window.
std::optional<std::string> FakeWindows::begin(const std::string& operation, const std::string& entry, WindowId id) {
    journal_.push_back(entry);
    if (auto it = failing_.find(operation); it != failing_.end()) return it->second;
    if (!windows_.contains(id)) return "no window " + id_text(id);
    return std::nullopt;
}

void FakeWindows::to_top(WindowId id) {
    std::erase(stacking_, id);
    stacking_.push_back(id);
}

WindowResult FakeWindows::restore(WindowId id) {
    std::lock_guard lock(mutex_);
    if (auto e = begin("restore", "restore " + id_text(id), id)) return std::unexpected(*e);
    Window& w = windows_[id];
    const bool was_shown = w.shown;
    w.iconic = w.maximized = false;
    w.shown = true;
    // The state has changed by now: the first restore of a withdrawn window fails yet shows it, so
    // a second one succeeds.
    if (!was_shown) return std::unexpected("the window " + id_text(id) + " was not shown");
    return {};
}

WindowResult FakeWindows::maximize(WindowId id) {
    std::lock_guard lock(mutex_);
    if (auto e = begin("maximize", "maximize " + id_text(id), id)) return std::unexpected(*e);
    Window& w = windows_[id];
    const bool was_shown = w.shown;
    w.iconic = false;
    w.maximized = w.shown = true;
    // Maximizing also activates and raises the window, even when the call then answers that it was
    // not shown.
    active_ = id;
    to_top(id);
    if (!was_shown) return std::unexpected("the window " + id_text(id) + " was not shown");
    return {};
}

WindowResult FakeWindows::iconify(WindowId id) {
    std::lock_guard lock(mutex_);
    if (auto e = begin("iconify", "iconify " + id_text(id), id)) return std::unexpected(*e);
    windows_[id].iconic = true;
    return {};
}

std::expected<bool, std::string> FakeWindows::is_iconic(WindowId id) {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(id)) return std::unexpected("no window " + id_text(id));
    return windows_[id].iconic;
}

std::expected<WindowRect, std::string> FakeWindows::frame_rect(WindowId id) {
    std::lock_guard lock(mutex_);
    // A read skips begin() and leaves no journal entry, so the "frame" failure is looked up here.
    if (auto it = failing_.find("frame"); it != failing_.end()) return std::unexpected(it->second);
    if (!windows_.contains(id)) return std::unexpected("no window " + id_text(id));
    return windows_[id].frame;
}

WindowResult FakeWindows::move(WindowId id, int x, int y) {
    std::lock_guard lock(mutex_);
    if (auto e = begin("move", fmt::format("move {} {} {}", id_text(id), x, y), id)) return std::unexpected(*e);
    windows_[id].frame.left = x;
    windows_[id].frame.top = y;
    return {};
}

WindowResult FakeWindows::resize(WindowId id, const WindowRect& f) {
    std::lock_guard lock(mutex_);
    if (auto e = begin("resize", fmt::format("resize {} {} {} {} {}", id_text(id), f.left, f.top, f.width, f.height), id))
        return std::unexpected(*e);
    windows_[id].frame = f;
    return {};
}

WindowResult FakeWindows::raise_and_activate(WindowId id) {
    std::lock_guard lock(mutex_);
    if (auto e = begin("raise", "raise " + id_text(id), id)) return std::unexpected(*e);
    to_top(id);
    active_ = id;
    return {};
}

WindowResult FakeWindows::lower(WindowId id) {
    std::lock_guard lock(mutex_);
    if (auto e = begin("lower", "lower " + id_text(id), id)) return std::unexpected(*e);
    std::erase(stacking_, id);
    // With 1, 2, 3 from bottom to top, lowering 3 gives 3, 1, 2. active_ keeps its value, so a
    // lowered window can stay the active one.
    stacking_.insert(stacking_.begin(), id);
    return {};
}

std::expected<ScreenSize, std::string> FakeWindows::screen_size() {
    std::lock_guard lock(mutex_);
    if (auto it = failing_.find("screen"); it != failing_.end()) return std::unexpected(it->second);
    return screen_;
}

WindowResult FakeWindows::toggle_showing_desktop() {
    std::lock_guard lock(mutex_);
    journal_.push_back("toggle desktop");
    if (auto it = failing_.find("desktop"); it != failing_.end()) return std::unexpected(it->second);
    // A failure set for "desktop" answers before this one, and either leaves showing_desktop_ as
    // it was.
    if (!desktop_toggle_) return std::unexpected(std::string("no window manager runs"));
    showing_desktop_ = !showing_desktop_;
    return {};
}

}  // namespace velto::platform::fake
