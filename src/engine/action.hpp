#pragma once
// The action as the engine runs it, the macro file that holds a list of them, and where
// they come from: the page's JSON, the text of a macro file, or a macro's stored rows.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace velto::macros::models {
struct MacroAction;
}

namespace velto::engine {

struct MacroAction {
    std::string id;           // "id": reported in step records and action events
    std::string action_type;  // "action_type": selects the arm, matched exactly
    // "parameters": always a JSON object; numbers keep the kind they were written with.
    nlohmann::json parameters = nlohmann::json::object();
    std::optional<std::uint32_t> repeat_count{};  // "repeat_count": absent counts as 1
    bool is_enabled = true;                       // "isEnabled": false is skipped by the runs

    // Set when the action comes from a stored row the engine cannot run as stored (a repeat
    // count outside 0 to 4,294,967,295). A run fails the action with this error when it
    // reaches it, rather than repeating a wrapped-around count or dropping the row.
    std::optional<core::AppError> refusal{};
};

struct MacroFile {
    std::string name;
    std::optional<std::string> description;
    std::string version;
    std::optional<std::string> created_at;
    std::optional<std::string> updated_at;
    std::vector<MacroAction> actions;
};

// Reading an already parsed value (the page's "actions" argument). Either record may be an
// object (keys exact and case-sensitive, unknown keys skipped) or a positional array. The
// error is the reader's message in the JSON reader's usual wording ("missing field `id`",
// "invalid type: string \"x\", expected struct MacroAction"); the argument layer puts the
// command and the argument's name before it.
std::expected<MacroAction, std::string> read_action(const nlohmann::json& value);
std::expected<std::vector<MacroAction>, std::string> read_actions(const nlohmann::json& value);

// Reading the whole text of a macro file: one record, whitespace around it and nothing
// else. Besides the value rules, a known key twice in one record fails the read, and every
// error names the line and column it was found at.
std::expected<MacroFile, std::string> read_macro_file(std::string_view text);

// A macro's stored rows (in stored order) as the actions a run executes: disabled rows
// dropped, hyphens in the type turned into underscores, parameters that are not a JSON
// object read as an empty one. It never fails; a count it cannot run is the action's refusal.
std::vector<MacroAction> actions_from_rows(const std::vector<macros::models::MacroAction>& rows);

}  // namespace velto::engine
