#pragma once
// Windows for unit tests: a desktop in memory holding the windows the test adds, with their
// frames, states and stacking order (bottom first), and a journal of every call
// ("restore 0x00000010", "move 0x00000010 5 -3", "resize 0x00000010 1 2 30 40",
// "raise 0x00000010", "lower 0x00000010", "iconify …", "maximize …", "toggle desktop").
// A call on an id the desktop does not hold fails with "no window 0x…" and changes nothing.

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/windows.hpp"

namespace velto::platform::fake {

class FakeWindows : public Windows {
public:
    struct Window {
        WindowRect frame;
        bool iconic = false;
        bool maximized = false;
        bool shown = true;  // false: withdrawn
    };

    void add(WindowId id, WindowRect frame);
    std::optional<Window> window(WindowId id) const;
    void set(WindowId id, const Window& window);
    // Bottom first.
    std::vector<WindowId> stacking() const;
    std::optional<WindowId> active() const;
    bool showing_desktop() const;

    std::vector<std::string> journal() const;
    void clear_journal();
    void set_screen(ScreenSize size);
    // These operations fail with `error` from now on, on every window ("move", "resize",
    // "frame", "lower", "restore", "maximize", "desktop", "screen").
    void fail(const std::string& operation, std::string error);
    // No window manager: the desktop toggle fails.
    void set_desktop_toggle(bool available);

    WindowResult restore(WindowId window) override;
    WindowResult maximize(WindowId window) override;
    WindowResult iconify(WindowId window) override;
    std::expected<bool, std::string> is_iconic(WindowId window) override;
    std::expected<WindowRect, std::string> frame_rect(WindowId window) override;
    WindowResult move(WindowId window, int x, int y) override;
    WindowResult resize(WindowId window, const WindowRect& frame) override;
    WindowResult raise_and_activate(WindowId window) override;
    WindowResult lower(WindowId window) override;
    std::expected<ScreenSize, std::string> screen_size() override;
    WindowResult toggle_showing_desktop() override;

private:
    // Journals the call; the failure set for the operation or for an unknown window, if any.
    std::optional<std::string> begin(const std::string& operation, const std::string& entry, WindowId id);
    void to_top(WindowId id);

    mutable std::mutex mutex_;
    std::map<WindowId, Window> windows_;
    std::vector<WindowId> stacking_;
    std::optional<WindowId> active_;
    std::vector<std::string> journal_;
    std::map<std::string, std::string> failing_;
    ScreenSize screen_{1920, 1080};
    bool desktop_toggle_ = true;
    bool showing_desktop_ = false;
};

}  // namespace velto::platform::fake
