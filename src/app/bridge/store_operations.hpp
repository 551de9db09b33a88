#pragma once
// The operations of the "store" plugin. The store files service implements these and no
// others, and the shell's table of the plugin is made from this list, so what the page is
// granted and what the service answers cannot drift apart. Header only: the service reads
// it without depending on the shell.

#include <algorithm>
#include <array>
#include <string_view>

namespace velto::app::bridge {

inline constexpr std::array<std::string_view, 14> kStoreOperations{
    "clear",  "delete", "entries", "get",   "get_store", "has", "keys",
    "length", "load",   "reload",  "reset", "save",      "set", "values",
};

constexpr bool is_store_operation(std::string_view operation) {
    return std::find(kStoreOperations.begin(), kStoreOperations.end(), operation) != kStoreOperations.end();
}

}  // namespace velto::app::bridge
