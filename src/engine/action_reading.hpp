#pragma once
// Inside the readers of actions and macro files: the value rules shared by the page's
// argument and the file's text, with the place of each failure so the text reader can
// name its line and column.

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_places.hpp"
#include "engine/action.hpp"

namespace velto::engine::reading {

inline constexpr std::array<std::string_view, 5> kActionFields = {"id", "action_type", "parameters", "repeat_count",
                                                                  "isEnabled"};
inline constexpr std::array<std::string_view, 6> kFileFields = {"name",       "description", "version",
                                                                "created_at", "updated_at",  "actions"};
inline constexpr std::size_t kFileActionsField = 5;

// Where a failure was found: in the macro file's own record or in one of its actions, at
// the record as a whole, at one field's value, or at the record's end (a missing field).
using Spot = core::json_places::Spot;
struct Site {
    std::optional<std::size_t> action;
    Spot spot = Spot::Record;
    std::size_t field = 0;
};

struct ReadError {
    std::string message;
    Site site;
};

std::expected<MacroAction, ReadError> action(const nlohmann::json& value, std::optional<std::size_t> index);
// `list_site` is where a value that is not an array is reported.
std::expected<std::vector<MacroAction>, ReadError> actions(const nlohmann::json& value, Site list_site);
std::expected<MacroFile, ReadError> file(const nlohmann::json& value);

}  // namespace velto::engine::reading
