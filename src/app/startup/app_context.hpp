#pragma once
// What the shell needs before it opens a window, fixed when the program is built: the
// windows of the configuration, the page's assets and the default window icon. The grants
// of the page's shell operations are in bridge/acl.hpp.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "app/assets/asset_table.hpp"
#include "app/shell/shell.hpp"

namespace velto::app::startup {

struct AppContext {
    const assets::AssetTable* assets = nullptr;
    std::vector<shell::WindowSpec> windows;  // created by the shell at start-up: "main"
    std::vector<std::uint8_t> default_icon;  // 32 × 32 RGBA; empty when there is none
};

AppContext app_context(const assets::AssetTable& assets);

inline constexpr std::size_t kContextThreadStack = 8u * 1024u * 1024u;

// Builds the context on a thread of its own with an 8 MiB stack and waits for it. Errors:
// "unable to create thread with 8MiB stack: {}" when the thread cannot start, or the
// failure of the build itself (already reported to the panic hook).
std::expected<AppContext, std::string> build_app_context(const assets::AssetTable& assets);

}  // namespace velto::app::startup
