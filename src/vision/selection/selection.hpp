#pragma once
// The two commands that let the user show a place on the screen with the mouse:
// capture_area_with_selection (a dragged rectangle and a PNG data URL of what it covers) and
// capture_point_with_selection (one clicked point). Each call opens its own overlay on a
// thread of its own and waits for it for a limited time; nothing is stored.

#include <chrono>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>

#include "core/error.hpp"
#include "platform/selection.hpp"
#include "vision/screenshots/screenshots.hpp"

namespace velto::dispatch {
class CommandSet;
}

namespace velto::vision::selection {

// The answers' texts, each with its own category.
inline constexpr const char* kTooSmall = "Zone sélectionnée trop petite";            // invalid_parameters
inline constexpr const char* kAreaCancelled = "Sélection annulée";                   // cancelled
inline constexpr const char* kPointCancelled = "Selection cancelled";                // cancelled
inline constexpr const char* kAreaTimeout = "Timeout - aucune sélection effectuée";  // timeout
inline constexpr const char* kPointTimeout = "Timeout - no point selected";          // timeout

// A selected area's smallest width and height, and how long a call waits for the user.
inline constexpr int kMinimumSide = 11;
inline constexpr std::chrono::milliseconds kDefaultTimeout{30'000};

struct AreaSelection {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string data_url;  // empty when the screen there could not be read or encoded

    nlohmann::ordered_json to_json() const;  // x, y, width, height, data_url in this order
};

struct SelectedPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    nlohmann::ordered_json to_json() const;  // x, y
};

// Runs one area selection and waits at most `timeout` for it. The PNG comes from the pixels
// the overlay read before it covered the screen (so the overlay itself is never in it), or,
// when it has none, from a capture of `screen` once the overlay is gone. `selection` null:
// the overlay cannot be shown, which answers as a cancellation.
std::expected<AreaSelection, core::CommandError> capture_area_with_selection(
    platform::Selection* selection, const screenshots::ScreenSource& screen,
    std::chrono::milliseconds timeout = kDefaultTimeout);

std::expected<SelectedPoint, core::CommandError> capture_point_with_selection(
    platform::Selection* selection, std::chrono::milliseconds timeout = kDefaultTimeout);

// Both commands, in the area-capture family's rows, waiting `timeout` each.
void register_selection_commands(dispatch::CommandSet& commands, std::chrono::milliseconds timeout = kDefaultTimeout);

}  // namespace velto::vision::selection
