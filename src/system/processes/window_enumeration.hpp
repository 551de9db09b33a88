#pragma once
// The user's application windows: the visible, unowned, titled top-level windows of the
// desktop with their processes and icons, as the page's application picker and the graph
// conditions ("is this program in front", "does this window exist") see them.
//
// Every listing runs one at a time (a page request and conditions of several runs may ask
// at once), so no listing sees another's windows.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_list.hpp"

namespace velto::system::processes {

class IconCache;

// At most this many windows are listed, the first after sorting.
inline constexpr std::size_t kMaxListedWindows = 50;

struct WindowProcess {
    std::string hwnd;  // "0x%08X"
    std::uint32_t pid = 0;
    std::string process_name;  // "Unknown" when it cannot be read
    std::optional<std::string> executable_path;
    std::string title;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool is_visible = true;
    std::optional<std::string> icon;  // a PNG data URL
};

// {"hwnd", "pid", "processName", "executablePath", "title", "x", "y", "width", "height",
//  "isVisible", "icon"}, in that order.
nlohmann::ordered_json to_json(const WindowProcess& window);

// The sorted, cut list; fails with "Failed to enumerate windows" when the desktop cannot be
// listed (no list at all included). Icons come from and go to `cache` (the process's own
// when none is given).
std::expected<std::vector<WindowProcess>, std::string> enumerate_windows(platform::WindowList* list);
std::expected<std::vector<WindowProcess>, std::string> enumerate_windows(platform::WindowList* list, IconCache& cache);

// The base name of the process's executable, or its full path; none when it cannot be read.
std::optional<std::string> get_process_name(platform::WindowList* list, std::uint32_t pid);
std::optional<std::string> get_process_path(platform::WindowList* list, std::uint32_t pid);

// The executable base name of the focused window's process; none when no window has the
// focus, it names no process or the name cannot be read.
std::optional<std::string> get_foreground_window_process_name(platform::WindowList* list);

// The plain logic, apart for its tests.

// "0x" and upper-case hexadecimal, at least 8 digits.
std::string format_handle(std::uint64_t handle);
// Whether a window is one of the user's application windows (before its process is read).
bool is_listed(const platform::TopLevelWindow& window);
// The title as listed: at most 255 UTF-16 units; a character cut in half becomes U+FFFD.
std::string clip_title(std::string_view utf8);
// By process name, then title, byte for byte; equal entries keep their order. Then cut.
void sort_and_cut(std::vector<WindowProcess>& windows);

}  // namespace velto::system::processes
