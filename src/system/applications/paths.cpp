/*
 * Works out names from path text and looks an application up in three folders under a given root.
 * The search first has the name checked, then builds its candidates and asks whether anything is
 * there. Nothing is kept between calls.
 */
#include "system/applications/paths.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <vector>

namespace velto::system::applications {

// Walks the pieces between slashes and keeps the latest that counts: "/opt/Apps/" gives "", "opt",
// "Apps", "", so "Apps" stays.
std::optional<std::string> final_component(std::string_view path) {
    std::string_view last;
    bool any = false;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view piece = path.substr(start, end - start);
        if (!piece.empty() && piece != ".") {
            last = piece;
            any = true;
        }
        // Steps past the slash; after the last piece start is size + 1, which ends the loop.
        start = end + 1;
    }
    // Only a closing ".." matters: "a/../b" gives "b", "a/.." gives none.
    if (!any || last == "..") return std::nullopt;
    return std::string(last);
}

std::string display_name(std::string_view path) {
    const auto name = final_component(path);
    if (!name) return "Unknown";
    const auto dot = name->rfind('.');
    if (dot == std::string::npos || dot == 0) return *name;
    return name->substr(0, dot);
}

bool something_at(std::string_view path) {
    // A NUL would cut the path short: what is at the shorter path is not at this one.
    if (path.find('\0') != std::string_view::npos) return false;
    struct stat info {};
    // A failing stat reads as nothing there, so a dangling link does too.
    return ::stat(std::string(path).c_str(), &info) == 0;
}

std::optional<std::string> bare_name_refusal(std::string_view name) {
    // ".." is refused anywhere in the name, so "a..b" is refused as well.
    if (!name.empty() && name.find('/') == std::string_view::npos && name.find("..") == std::string_view::npos &&
        name.find('\0') == std::string_view::npos)
        return std::nullopt;
    return fmt::format("Invalid application name '{}': expected a bare file name, without '/' or '..'", name);
}

std::expected<std::string, std::string> search_application_path(std::string_view name, const std::filesystem::path& root,
                                                                const Trace& trace) {
    trace(fmt::format("🔍 Searching application path for: {}", name));
    // This must come before the joins: joining an absolute path with / would discard root.
    if (auto refusal = bare_name_refusal(name)) return std::unexpected(std::move(*refusal));
    const std::filesystem::path n{std::string(name)};
    const std::vector<std::filesystem::path> candidates = {
        root / "opt" / n / n,
        root / "usr/local/bin" / n,
        root / "usr/bin" / n,
    };
    for (const auto& candidate : candidates)
        if (something_at(candidate.string())) return candidate.string();
    return std::unexpected(fmt::format("Application '{}' not found in common locations", name));
}

}  // namespace velto::system::applications
