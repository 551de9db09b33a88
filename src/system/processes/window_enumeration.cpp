/*
 * Turns the platform's raw top-level windows into the sorted list that the page and the conditions
 * use. Each window passes through the same steps: its title is repaired and cut, the filter
 * decides, and only then are its process and icon looked up, before the whole list is sorted and
 * shortened. Listings share one lock for their full length. The single lookups by process id and
 * for the foreground window use the same path reading but take no lock.
 */
#include "system/processes/window_enumeration.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "core/text.hpp"
#include "system/processes/icon_extraction.hpp"

namespace velto::system::processes {

namespace {

// One listing at a time (see the header).
std::mutex& listing_mutex() {
    // Never deleted, so the mutex is still valid for a thread that lists while static objects are
    // being destroyed at exit.
    static auto* m = new std::mutex();
    return *m;
}

std::string base_name(const std::string& path) {
    // A path that ends in a slash gives an empty name, which the callers handle themselves.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The code point at `i` of valid UTF-8 and its length in bytes.
std::pair<char32_t, std::size_t> decode(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return {b, 1};
    // The lead byte gives the length. Its payload mask shrinks with it: 1F for 2 bytes, 0F for 3
    // and 07 for 4. For E2 82 AC the value goes from 2 to 0x82 to 0x20AC, the euro sign.
    const std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    char32_t cp = b & (0x3F >> (n - 1));
    for (std::size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return {cp, n};
}

}  // namespace

std::string format_handle(std::uint64_t handle) { return fmt::format("0x{:08X}", handle); }

std::string clip_title(std::string_view utf8) {
    // decode relies on valid input, so the repair comes before the walk.
    const std::string valid = core::make_valid_utf8(utf8);
    constexpr std::size_t kMaxUnits = 255;
    std::size_t units = 0;
    for (std::size_t i = 0; i < valid.size();) {
        const auto [cp, n] = decode(valid, i);
        // Code points from U+10000 up take a surrogate pair in UTF-16.
        const std::size_t needs = cp >= 0x10000 ? 2 : 1;
        // After 254 units an emoji would need 256, so it is replaced by U+FFFD, which takes the
        // one unit left. After 255 units the title simply ends. A title of exactly 255 is returned
        // whole.
        if (units + needs > kMaxUnits) {
            // Half of a surrogate pair fits: what is left of the character is replaced.
            if (units < kMaxUnits) return valid.substr(0, i) + "\xEF\xBF\xBD";
            return valid.substr(0, i);
        }
        units += needs;
        i += n;
    }
    return valid;
}

bool is_listed(const platform::TopLevelWindow& w) {
    // Minimised windows are unmapped but still belong to the user's applications.
    if (!w.mapped && !w.iconic) return false;
    if (w.owner != 0) return false;
    if (w.tool_window) return false;
    if (w.title.empty()) return false;
    // A title made only of whitespace, Unicode spaces included, counts as none.
    if (core::trim_unicode_whitespace(w.title).empty()) return false;
    const std::string lower = core::unicode_lower(w.title);
    // These words match anywhere in the lower-cased title, while the names further down must match
    // its start or all of it.
    for (std::string_view word : {"dialog", "popup", "tooltip"})
        if (lower.find(word) != std::string::npos) return false;
    if (lower.starts_with("microsoft text input")) return false;
    if (lower == "program manager" || lower == "desktop") return false;
    // A window of exactly 200 by 100 is kept. The size of a minimised window is not looked at.
    if (!w.iconic && (w.width < 200 || w.height < 100)) return false;
    return w.pid != 0;
}

void sort_and_cut(std::vector<WindowProcess>& windows) {
    // std::string compares as unsigned bytes: "Zeta" before "alpha".
    std::stable_sort(windows.begin(), windows.end(), [](const WindowProcess& a, const WindowProcess& b) {
        if (int c = a.process_name.compare(b.process_name); c != 0) return c < 0;
        return a.title.compare(b.title) < 0;
    });
    // Cutting after the sort makes the names decide which windows remain, not the order in which
    // the desktop reported them.
    if (windows.size() > kMaxListedWindows) windows.resize(kMaxListedWindows);
}

nlohmann::ordered_json to_json(const WindowProcess& w) {
    nlohmann::ordered_json j;
    j["hwnd"] = w.hwnd;
    j["pid"] = w.pid;
    j["processName"] = w.process_name;
    // A missing path is written as null, so the key is present in each entry; the icon is treated
    // the same way.
    j["executablePath"] = w.executable_path ? nlohmann::ordered_json(*w.executable_path) : nlohmann::ordered_json();
    j["title"] = w.title;
    j["x"] = w.x;
    j["y"] = w.y;
    j["width"] = w.width;
    j["height"] = w.height;
    j["isVisible"] = w.is_visible;
    j["icon"] = w.icon ? nlohmann::ordered_json(*w.icon) : nlohmann::ordered_json();
    return j;
}

std::optional<std::string> get_process_path(platform::WindowList* list, std::uint32_t pid) {
    if (list == nullptr) return std::nullopt;
    auto path = list->executable_path(pid);
    if (!path || path->empty()) return std::nullopt;
    // The path ends up in JSON, whose library throws on invalid UTF-8 when writing text. The
    // result can therefore differ from the raw bytes of the file name.
    return core::make_valid_utf8(*path);
}

std::optional<std::string> get_process_name(platform::WindowList* list, std::uint32_t pid) {
    auto path = get_process_path(list, pid);
    if (!path) return std::nullopt;
    std::string name = base_name(*path);
    if (name.empty()) return std::nullopt;
    return name;
}

std::optional<std::string> get_foreground_window_process_name(platform::WindowList* list) {
    if (list == nullptr) return std::nullopt;
    auto active = list->active_window();
    // A process id of 0 means that the window names no process.
    if (!active || active->pid == 0) return std::nullopt;
    return get_process_name(list, active->pid);
}

std::expected<std::vector<WindowProcess>, std::string> enumerate_windows(platform::WindowList* list, IconCache& cache) {
    if (list == nullptr) return std::unexpected("Failed to enumerate windows");
    // Held until the return, so the icon lookups and their use of the cache are covered too.
    std::lock_guard lock(listing_mutex());
    auto windows = list->windows();
    if (!windows) return std::unexpected("Failed to enumerate windows");
    std::vector<WindowProcess> out;
    for (platform::TopLevelWindow& w : *windows) {
        // The tests see the title as it is listed, cut to its length.
        w.title = clip_title(w.title);
        // Filtering first spares the process and icon lookups for windows that are not shown.
        if (!is_listed(w)) continue;
        WindowProcess entry;
        entry.hwnd = format_handle(w.id);
        entry.pid = w.pid;
        entry.executable_path = get_process_path(list, w.pid);
        entry.process_name = entry.executable_path ? base_name(*entry.executable_path) : std::string("Unknown");
        // Covers a path that was read but has no name after its last slash.
        if (entry.process_name.empty()) entry.process_name = "Unknown";
        entry.title = std::move(w.title);
        entry.x = w.x;
        entry.y = w.y;
        entry.width = w.width;
        entry.height = w.height;
        // Icons are looked up by executable path, so without one the entry has none.
        if (entry.executable_path) entry.icon = icon_for_window(*list, *entry.executable_path, w.id, cache);
        out.push_back(std::move(entry));
    }
    sort_and_cut(out);
    return out;
}

std::expected<std::vector<WindowProcess>, std::string> enumerate_windows(platform::WindowList* list) {
    return enumerate_windows(list, IconCache::shared());
}

}  // namespace velto::system::processes
