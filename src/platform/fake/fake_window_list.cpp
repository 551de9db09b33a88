/*
 * Answers window queries from separately configured data, all under one mutex. Windows, icons,
 * executables and the active window are independent: setting one neither checks nor changes the
 * others. Only windows() is subject to the refusal, so the other queries keep answering after
 * refuse().
 */
#include "platform/fake/fake_window_list.hpp"

namespace velto::platform::fake {

std::expected<std::vector<TopLevelWindow>, std::string> FakeWindowList::windows() {
    std::lock_guard lock(mutex_);
    if (refusal_) return std::unexpected(*refusal_);
    return windows_;
}

std::optional<WindowIcon> FakeWindowList::icon(WindowId window) {
    std::lock_guard lock(mutex_);
    // Counted before the lookup, so a window without an icon adds to the count too.
    ++icon_reads_;
    auto it = icons_.find(window);
    if (it == icons_.end()) return std::nullopt;
    return it->second;
}

std::optional<ActiveWindow> FakeWindowList::active_window() {
    std::lock_guard lock(mutex_);
    return active_;
}

std::optional<std::string> FakeWindowList::executable_path(std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = executables_.find(pid);
    // An unknown pid gives nullopt rather than an empty path.
    if (it == executables_.end()) return std::nullopt;
    return it->second;
}

void FakeWindowList::set_windows(std::vector<TopLevelWindow> windows) {
    std::lock_guard lock(mutex_);
    windows_ = std::move(windows);
}

void FakeWindowList::refuse(std::string error) {
    std::lock_guard lock(mutex_);
    refusal_ = std::move(error);
}

void FakeWindowList::set_icon(WindowId window, WindowIcon icon) {
    std::lock_guard lock(mutex_);
    // Setting an icon again replaces the earlier one for that window.
    icons_[window] = std::move(icon);
}

void FakeWindowList::set_executable(std::uint32_t pid, std::string path) {
    std::lock_guard lock(mutex_);
    executables_[pid] = std::move(path);
}

void FakeWindowList::set_active(std::optional<ActiveWindow> active) {
    std::lock_guard lock(mutex_);
    active_ = active;
}

int FakeWindowList::icon_reads() const {
    std::lock_guard lock(mutex_);
    return icon_reads_;
}

}  // namespace velto::platform::fake
