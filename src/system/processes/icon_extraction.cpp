/*
 * Turns the icon pixels a window carries into a PNG data URL and remembers the result per
 * executable path. Both look-ups ask the cache first and, on a miss, read the icon from the window
 * list, encode it with icon_data_url and store the outcome, including the outcome that there is
 * none. The cache's lock covers only the single find or store, never the reading or encoding
 * between them.
 */
#include "system/processes/icon_extraction.hpp"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/text.hpp"

namespace velto::system::processes {

IconCache& IconCache::shared() {
    // Never destroyed: run threads may still list windows while the process quits.
    static auto* cache = new IconCache();
    return *cache;
}

// The outer optional says whether the path is known, the inner one whether it has an icon. A known
// path without an icon is thus a full outer optional holding an empty one, and callers must not
// confuse it with a miss.
std::optional<std::optional<std::string>> IconCache::find(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(path);
    if (it == entries_.end()) return std::nullopt;
    // The copy for the caller is made while the lock is still held, so a store at the same moment
    // cannot change the text under it.
    return it->second;
}

void IconCache::store(const std::string& path, std::optional<std::string> data_url) {
    std::lock_guard lock(mutex_);
    entries_[path] = std::move(data_url);
}

std::optional<std::string> icon_data_url(const platform::WindowIcon& icon) {
    // Widened before multiplying, so that the product of two 32-bit sizes is not cut to 32 bits.
    const std::size_t pixels = std::size_t{icon.width} * icon.height;
    // Too few pixels for the stated size is refused, as the loop below would read past the end.
    // Surplus pixels are allowed and ignored.
    if (icon.width == 0 || icon.height == 0 || icon.argb.size() < pixels) return std::nullopt;
    const bool has_alpha = std::any_of(icon.argb.begin(), icon.argb.begin() + static_cast<std::ptrdiff_t>(pixels),
                                       [](std::uint32_t p) { return (p >> 24) != 0; });
    std::vector<std::uint8_t> rgba(pixels * 4);
    // Splits each 0xAARRGGBB value by shifts, so the result does not depend on the machine's byte
    // order: 0x80112233 becomes the bytes 11 22 33 80.
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t p = icon.argb[i];
        rgba[4 * i] = static_cast<std::uint8_t>(p >> 16);
        rgba[4 * i + 1] = static_cast<std::uint8_t>(p >> 8);
        rgba[4 * i + 2] = static_cast<std::uint8_t>(p);
        rgba[4 * i + 3] = has_alpha ? static_cast<std::uint8_t>(p >> 24) : 0xFF;
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = icon.width;
    image.height = icon.height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // First of two passes: without a buffer libpng only reports the size needed. The row stride of
    // 0 means rows packed without gaps.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr) == 0 || size == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    std::vector<std::uint8_t> png(size);
    // `size` goes in as the buffer's capacity and comes back as the number of bytes written, which
    // is why the encoding below takes `size` for its length.
    const int written = png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr);
    png_image_free(&image);
    if (written == 0) return std::nullopt;

    return "data:image/png;base64," + core::base64_encode(std::string_view(reinterpret_cast<const char*>(png.data()), size));
}

std::optional<std::string> icon_for_window(platform::WindowList& list, const std::string& path, platform::WindowId window,
                                           IconCache& cache) {
    // May well return none: a path known to have no icon also ends here, without reading the
    // window.
    if (auto known = cache.find(path)) return *known;
    // Made outside the cache's lock: two listings may make the same icon, and store the same.
    std::optional<std::string> url;
    if (auto icon = list.icon(window)) url = icon_data_url(*icon);
    cache.store(path, url);
    return url;
}

std::optional<std::string> get_icon_for_executable(platform::WindowList* list, const std::string& path, IconCache& cache) {
    if (auto known = cache.find(path)) return *known;
    std::optional<std::string> url;
    if (list != nullptr) {
        if (auto windows = list->windows()) {
            for (const platform::TopLevelWindow& w : *windows) {
                // Windows without a process are skipped before their path is looked up.
                if (w.pid == 0 || list->executable_path(w.pid) != path) continue;
                if (auto icon = list->icon(w.id)) {
                    url = icon_data_url(*icon);
                    // An icon that cannot be encoded does not end the search; another window of
                    // the same executable may carry a usable one.
                    if (url) break;
                }
            }
        } else {
            // The desktop cannot be read now: nothing is known about this icon yet.
            return std::nullopt;
        }
    }
    // Reached when a window gave an icon, when none did, and also when there is no window list at
    // all; in the last two cases the path is remembered as having none.
    cache.store(path, url);
    return url;
}

std::optional<std::string> get_icon_for_executable(platform::WindowList* list, const std::string& path) {
    return get_icon_for_executable(list, path, IconCache::shared());
}

}  // namespace velto::system::processes
