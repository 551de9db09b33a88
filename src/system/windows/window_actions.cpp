/*
 * Turns a textual action request into calls on the platform's windows and answers with a message
 * and label, or with an error text. run_system_action logs the request and picks one of three
 * execute functions by category; each starts with target, which parses the handle and makes sure
 * there is a platform. Actions that depend on geometry first restore the window and pause, then
 * read or set it. Several platform results are ignored, so success can mean that the request was
 * made rather than that the window changed.
 */
#include "system/windows/window_actions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <random>
#include <thread>

#include "core/logging.hpp"

namespace velto::system::windows {

using platform::WindowId;
using platform::WindowRect;

namespace {

// Time given to a window after a restore or activation, before its geometry is read or the next
// request follows. It goes through Timing::sleep, so a pause hook can replace it.
constexpr std::uint32_t kSettleMs = 50;

// Keeps the low 32 bits, so a sum past the range wraps round instead of overflowing a signed type:
// 2147483647 + 1 becomes -2147483648.
std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

std::int32_t saturate(float v) {
    // Only NaN differs from itself. It and the range checks must come before the cast, which is
    // undefined for values that do not fit.
    if (!(v == v)) return 0;
    // As a float this constant rounds up to 2147483648, so whatever passes the check fits. The
    // cast then drops the fraction: 819.6 becomes 819.
    if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// The common start of the three operations: the handle, and a platform to act through.
std::expected<WindowId, std::string> target(const SystemActionParameters& p, const WindowHands& hands) {
    if (!p.hwnd) return std::unexpected(std::string("HWND is required"));
    auto id = hwnd_from_string(*p.hwnd);
    if (!id) return id;
    // Checked after the handle, so a malformed handle gets its own error even without a platform.
    // Callers rely on this check when they dereference hands.windows.
    if (hands.windows == nullptr) return std::unexpected(std::string("Window actions are not available on this system"));
    return id;
}

SystemActionResult done(std::string message, std::string label) { return {true, std::move(message), std::move(label)}; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void Timing::sleep(std::uint32_t ms) const {
    if (pause) pause(ms);
    else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int Timing::draw(int lo, int hi) const {
    // Requires lo <= hi, as the standard distribution does; both ends can be drawn.
    if (uniform) return uniform(lo, hi);
    // One generator per thread, so concurrent draws need no lock.
    thread_local std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(lo, hi)(generator);
}

// Accepts 0x or 0X, one optional plus sign, and then hex digits to the end of the text: "0x+1F"
// gives 31, while "0x", "0x+" and trailing spaces are errors. Zero parses; whether it names a
// window is for the platform to decide.
std::expected<WindowId, std::string> hwnd_from_string(const std::string& text) {
    if (text.size() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::unexpected(std::string("HWND must start with 0x"));
    std::size_t i = 2;
    if (i < text.size() && text[i] == '+') ++i;
    if (i == text.size()) return std::unexpected(std::string("Invalid HWND format"));
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hex_digit(text[i]);
        // Tests before the shift that the top four bits are still free. Sixteen F digits fit, a
        // seventeenth is refused, and leading zeros cost nothing.
        if (digit < 0 || value > (std::numeric_limits<std::uint64_t>::max() >> 4))
            return std::unexpected(std::string("Invalid HWND format"));
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return value;
}

std::pair<std::int32_t, std::int32_t> apply_random_offset(std::int32_t x, std::int32_t y, const SystemActionParameters& p,
                                                          const Timing& timing) {
    if (!p.enable_random_offset) return {x, y};
    auto offset = [&](std::int32_t a, std::int32_t b) {
        // Equal bounds are a fixed offset and use no random draw.
        if (a == b) return a;
        // Bounds may come in either order; 20 and 10 draw from 10 to 20.
        return timing.draw(std::min(a, b), std::max(a, b));
    };
    const std::int32_t dx = offset(p.random_offset_min_x, p.random_offset_max_x);
    const std::int32_t dy = offset(p.random_offset_min_y, p.random_offset_max_y);
    return {wrap(std::int64_t{x} + dx), wrap(std::int64_t{y} + dy)};
}

WindowOutcome execute_size_action(const SystemActionParameters& p, const WindowHands& hands) {
    auto id = target(p, hands);
    if (!id) return std::unexpected(id.error());
    platform::Windows& w = *hands.windows;
    const std::string& type = p.action_type;
    if (type == "restore") {
        if (!w.restore(*id)) return std::unexpected(std::string("Failed to restore window"));
        return done("Window restored successfully", "Restored window");
    }
    if (type == "maximize") {
        if (!w.maximize(*id)) return std::unexpected(std::string("Failed to maximize window"));
        return done("Window maximized successfully", "Maximized window");
    }
    if (type == "minimize") {
        // Not iconified: brought down to 60 % of the primary screen, centred on it.
        (void)w.restore(*id);
        // Lets the restore take effect first, so that it does not undo the resize that follows.
        hands.timing.sleep(kSettleMs);
        // If the screen size cannot be read or the resize fails, control drops through to
        // iconifying below.
        if (auto screen = w.screen_size()) {
            const std::int32_t width = saturate(static_cast<float>(screen->width) * 0.6f);
            const std::int32_t height = saturate(static_cast<float>(screen->height) * 0.6f);
            // Half the remaining space on each side: on a 1280 wide screen the width is 768 and
            // left is (1280 - 768) / 2 = 256.
            const std::int32_t left = wrap((std::int64_t{screen->width} - width) / 2);
            const std::int32_t top = wrap((std::int64_t{screen->height} - height) / 2);
            if (w.resize(*id, WindowRect{left, top, width, height})) {
                return done(fmt::format("Window resized to {}x{} at ({}, {})", width, height, left, top),
                            "Minimized window (resized)");
            }
        }
        (void)w.iconify(*id);
        // Reported whatever iconify returned, so this branch never yields an error.
        return done("Window minimized to taskbar (fallback)", "Minimized window (fallback)");
    }
    if (type == "reduce") {
        (void)w.iconify(*id);
        return done("Window reduced to taskbar successfully", "Reduced window");
    }
    return std::unexpected(std::string("Unknown size action"));
}

WindowOutcome execute_layers_action(const SystemActionParameters& p, const WindowHands& hands) {
    auto id = target(p, hands);
    if (!id) return std::unexpected(id.error());
    platform::Windows& w = *hands.windows;
    if (p.action_type == "bringToFront") {
        // A failed query counts as not iconic, and the action goes straight on to raising the
        // window.
        if (auto iconic = w.is_iconic(*id); iconic && *iconic) {
            (void)w.restore(*id);
            hands.timing.sleep(kSettleMs);
        }
        // Asked again once the window has settled: a window manager may hand the focus back
        // to whatever it was about to focus when the first request came.
        (void)w.raise_and_activate(*id);
        hands.timing.sleep(kSettleMs);
        (void)w.raise_and_activate(*id);
        return done("Window brought to front successfully", "Brought to front");
    }
    if (p.action_type == "sendToBack") {
        if (!w.lower(*id)) return std::unexpected(std::string("Failed to sent to back window"));
        return done("Window sent to back successfully", "Sent to back");
    }
    return std::unexpected(std::string("Unknown layers action"));
}

WindowOutcome execute_positioning_action(const SystemActionParameters& p, const WindowHands& hands) {
    auto id = target(p, hands);
    if (!id) return std::unexpected(id.error());
    platform::Windows& w = *hands.windows;
    if (p.action_type == "move") {
        // These checks come before the restore, so an incomplete request leaves the window
        // untouched.
        if (!p.movement_type) return std::unexpected(std::string("Movement type is required"));
        if (!p.x) return std::unexpected(std::string("X coordinate is required"));
        if (!p.y) return std::unexpected(std::string("Y coordinate is required"));
        (void)w.restore(*id);
        hands.timing.sleep(kSettleMs);
        std::int32_t x = *p.x;
        std::int32_t y = *p.y;
        // Any other movement type takes x and y as screen coordinates. The frame is read after the
        // restore, because the position of an iconified or maximized window is not the one to move
        // from.
        if (*p.movement_type == "relative") {
            auto frame = w.frame_rect(*id);
            if (!frame) return std::unexpected(std::string("Failed to get current window position"));
            x = wrap(std::int64_t{x} + frame->left);
            y = wrap(std::int64_t{y} + frame->top);
        }
        // Applied last, on top of either movement type; the message below reports the position
        // including the offset.
        std::tie(x, y) = apply_random_offset(x, y, p, hands.timing);
        if (!w.move(*id, x, y)) return std::unexpected(std::string("Failed to move window"));
        // A placed window comes to the top and takes the focus as well.
        (void)w.raise_and_activate(*id);
        return done(fmt::format("Window moved to ({}, {})", x, y),
                    fmt::format("Moved window ({} positioning)", *p.movement_type));
    }
    if (p.action_type == "anchor") {
        if (!p.anchor_position) return std::unexpected(std::string("Anchor position is required"));
        (void)w.restore(*id);
        hands.timing.sleep(kSettleMs);
        auto frame = w.frame_rect(*id);
        if (!frame) return std::unexpected(std::string("Failed to get window dimensions"));
        auto screen = w.screen_size();
        if (!screen) return std::unexpected(std::string("Failed to get window dimensions"));
        // Negative when the frame is larger than the screen. A 1400 wide frame on 1280 gives -120,
        // which still lines up the right edges for a right anchor.
        const std::int64_t free_w = std::int64_t{screen->width} - frame->width;
        const std::int64_t free_h = std::int64_t{screen->height} - frame->height;
        const std::string& a = *p.anchor_position;
        std::int64_t left = 0, top = 0;
        // Empty on purpose: left and top are already 0, and without this branch the name would end
        // up as an unknown anchor.
        if (a == "topLeft") {
        } else if (a == "top") left = free_w / 2;
        else if (a == "topRight") left = free_w;
        else if (a == "left") top = free_h / 2;
        else if (a == "right") left = free_w, top = free_h / 2;
        else if (a == "bottomLeft") top = free_h;
        else if (a == "bottom") left = free_w / 2, top = free_h;
        else if (a == "bottomRight") left = free_w, top = free_h;
        else return std::unexpected(std::string("Unknown anchor position"));
        if (!w.move(*id, wrap(left), wrap(top))) return std::unexpected(std::string("Failed to anchor window"));
        (void)w.raise_and_activate(*id);
        return done(fmt::format("Window anchored to {} at ({}, {})", a, wrap(left), wrap(top)), "Anchored to " + a);
    }
    return std::unexpected(std::string("Unknown positioning action"));
}

WindowOutcome run_system_action(const SystemActionParameters& p, const WindowHands& hands) {
    // Written and flushed before the dispatch, so the request is on record even if the action
    // fails or its category is unknown.
    const std::string line = "🎯 Executing system action: " + debug_text(p) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    if (p.category == "positioning") return execute_positioning_action(p, hands);
    if (p.category == "layers") return execute_layers_action(p, hands);
    if (p.category == "size") return execute_size_action(p, hands);
    return std::unexpected(std::string("Unknown action category"));
}

}  // namespace velto::system::windows
