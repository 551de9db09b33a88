#pragma once
// The page's files, compiled into the program as Brotli streams. The table is generated at
// build time from the page build's output folder (cmake/VeltoAssets.cmake); entries are
// sorted by key so a lookup is one binary search with an exact comparison.

#include <cstddef>
#include <string_view>

namespace velto::app::assets {

struct AssetEntry {
    std::string_view key;     // "/index.html", "/assets/<file>"
    std::string_view brotli;  // the file's content as one Brotli stream
};

struct AssetTable {
    const AssetEntry* entries = nullptr;
    std::size_t size = 0;

    // The stored stream for exactly this key, or nullptr.
    const AssetEntry* find(std::string_view key) const;
};

// The page of the program (generated from frontend/dist).
const AssetTable& frontend_assets();

}  // namespace velto::app::assets
