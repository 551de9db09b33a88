#pragma once
// An executable's icon as a PNG data URL ("data:image/png;base64,…"), made from the icon
// its windows carry and remembered for the life of the process, per executable path (the
// exact text). A path whose icon cannot be made is remembered too, and not tried again.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/window_list.hpp"

namespace velto::system::processes {

class IconCache {
public:
    // The process's own.
    static IconCache& shared();

    // Whether the path is known, and what it holds (a data URL, or none: no icon).
    std::optional<std::optional<std::string>> find(const std::string& path) const;
    void store(const std::string& path, std::optional<std::string> data_url);

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::optional<std::string>> entries_;
};

// The icon of the executable at `path`: from the cache, else from the first window of a
// process running it that has one.
std::optional<std::string> get_icon_for_executable(platform::WindowList* list, const std::string& path);
std::optional<std::string> get_icon_for_executable(platform::WindowList* list, const std::string& path, IconCache& cache);

// The same while the window is at hand: from the cache, else from this window's icon.
std::optional<std::string> icon_for_window(platform::WindowList& list, const std::string& path, platform::WindowId window,
                                           IconCache& cache);

// The icon as a PNG data URL; none when it cannot be encoded. An icon with no alpha at all
// (every pixel's alpha 0) is taken as fully opaque.
std::optional<std::string> icon_data_url(const platform::WindowIcon& icon);

}  // namespace velto::system::processes
