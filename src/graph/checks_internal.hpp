#pragma once
// What the check files share: the two answers, the parameter readings of the checks, and
// the checks that live apart from the chain's table.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/catalogue.hpp"
#include "graph/document.hpp"

namespace velto::platform {
struct Platform;
}
namespace velto::storage {
class AppDatabase;
}

namespace velto::graph::checks {

using engine::ActionResult;

// The condition holds: the English text, as a SystemActions response.
ActionResult holds(std::string message);
// It does not: System InputInit with the French text.
ActionResult fails(std::string message);

// A JSON number written as an integer that fits 64 signed bits, else `fallback`.
std::int64_t integer_parameter(const nlohmann::json& params, std::string_view key, std::int64_t fallback);
// The same, kept to its low 32 bits as a signed number.
std::int32_t integer32_parameter(const nlohmann::json& params, std::string_view key, std::int32_t fallback);
// JSON true or false, else `fallback`.
bool flag_parameter(const nlohmann::json& params, std::string_view key, bool fallback);

// Whether two names agree when the letters A to Z are taken as a to z (nothing else folds).
bool same_name_ascii_case(std::string_view a, std::string_view b);

ActionResult compare_battery(const GraphNode& node, platform::Platform* platform);
ActionResult compare_internet_connected(storage::AppDatabase* database);
// The internet check's address: the setting when it holds one, else the default.
std::string internet_check_address(storage::AppDatabase* database);

ActionResult compare_mouse_position(const GraphNode& node, platform::Platform* platform);
ActionResult compare_pixel_color(const GraphNode& node, platform::Platform* platform);
ActionResult compare_window_active(const GraphNode& node, platform::Platform* platform);
ActionResult compare_window_exists(const GraphNode& node, platform::Platform* platform);
ActionResult compare_process_running(const GraphNode& node, platform::Platform* platform);
ActionResult compare_image_present(const GraphNode& node, platform::Platform* platform);

}  // namespace velto::graph::checks
