#pragma once
// The records that carry a macro's rows (one of `macros`, any number of `macro_actions`)
// through the back end and across to the page. Keys equal the column names; only
// UpdateShortcutParams, an argument record of its own, uses camelCase keys.

#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/json_read.hpp"
#include "dispatch/context.hpp"

namespace velto::macros::models {

struct Macro {
    std::string id;
    std::string name;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    std::optional<std::int64_t> last_opened;
    bool is_favorite = false;
    bool is_enabled = true;
    std::optional<std::string> folder_id;
    std::int64_t version = 1;
    std::string tags;
    std::int64_t execution_count = 0;
    std::string icon_name;
    std::string icon_color;
    std::optional<std::string> shortcut;
    std::string execution_mode;
    // Computed on every read (action rows, else graph nodes other than "start"); never stored.
    std::int64_t actions_count = 0;
    std::optional<std::string> graph_json;

    bool operator==(const Macro&) const = default;
};

// One stored action row; the executor converts these into its own action type.
struct MacroAction {
    std::string id;
    std::string macro_id;
    std::string action_type;
    std::optional<std::string> category;
    std::string parameters;
    std::optional<std::string> description;
    std::optional<std::int64_t> repeat_count;
    std::int64_t position = 0;
    std::optional<double> position_x;
    std::optional<double> position_y;
    bool is_enabled = true;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    bool operator==(const MacroAction&) const = default;
};

struct MacroWithActions {
    Macro macro_info;
    std::vector<MacroAction> actions;  // ascending position

    bool operator==(const MacroWithActions&) const = default;
};

// Compact JSON objects, keys in field order, every key present (absent optionals as null).
nlohmann::ordered_json to_json(const Macro& m);
nlohmann::ordered_json to_json(const MacroAction& a);
nlohmann::ordered_json to_json(const MacroWithActions& m);
// The same, the texts of the actions moved into the value rather than copied.
nlohmann::ordered_json to_json(MacroWithActions&& m);
nlohmann::ordered_json to_json(const std::vector<Macro>& list);

// A macro's actions held for a reply, in two blocks rather than a record and three texts of
// their own each: the texts back to back (one equal to the row above's is kept once), the
// other fields in a row of fixed size. A read of 100,000 actions into records touched 50 MB
// of fresh memory in 300,000 allocations, which cost the shell more than the rest of the
// reply (bench/macro_page.sh).
class ActionTable {
public:
    // Room for `rows` rows and their usual texts (more are made room for as they come).
    void reserve(std::size_t rows);
    // False when the texts outgrow what the table can address (4 GiB); nothing is added then.
    bool add(const MacroAction& a);
    std::size_t size() const { return rows_.size(); }
    // The 13 values of row `row`, in the members' order of to_json(MacroAction).
    void cells(std::size_t row, dispatch::Cell* out) const;
    MacroAction action(std::size_t row) const;

private:
    struct Text {
        std::uint32_t at = 0, size = 0;
    };
    struct Row {
        Text id, macro_id, action_type, category, parameters, description;
        std::int64_t repeat_count, position, created_at, updated_at;
        double position_x, position_y;
        std::uint8_t set;  // which optionals hold a value, and is_enabled
    };
    std::optional<Text> put(std::string_view text, Text above);
    std::string_view text(Text t) const { return std::string_view(texts_).substr(t.at, t.size); }

    std::string texts_;
    std::vector<Row> rows_;
};

// to_json(MacroWithActions) with its actions left as records for the bridge to write out
// (dispatch::StreamedReply): the same members in the same order, the same values.
std::shared_ptr<const dispatch::StreamedReply> streamed_json(Macro macro_info, ActionTable actions);
std::shared_ptr<const dispatch::StreamedReply> streamed_json(MacroWithActions&& m);

// Strict readers of the page's JSON (object or positional array form). The error is the
// reader's message, which the argument layer wraps with the key and the command.
std::expected<Macro, std::string> read_macro(const nlohmann::json& v);
std::expected<MacroAction, std::string> read_macro_action(const nlohmann::json& v);
std::expected<std::vector<MacroAction>, std::string> read_macro_actions(const nlohmann::json& v);

}  // namespace velto::macros::models

namespace velto::macros::repository {

struct UpdateShortcutParams {
    std::string macro_id;                       // "macroId"
    std::optional<std::string> shortcut;        // "shortcut": absent clears it
    std::optional<std::string> execution_mode;  // "executionMode": absent stores "debounce"

    bool operator==(const UpdateShortcutParams&) const = default;
};

std::expected<UpdateShortcutParams, std::string> read_update_shortcut_params(const nlohmann::json& v);

}  // namespace velto::macros::repository

namespace velto::core::json_read {

template <>
struct Reader<macros::models::Macro> {
    static Read<macros::models::Macro> read(const nlohmann::json& v) { return macros::models::read_macro(v); }
};
template <>
struct Reader<macros::models::MacroAction> {
    static Read<macros::models::MacroAction> read(const nlohmann::json& v) { return macros::models::read_macro_action(v); }
};
template <>
struct Reader<macros::repository::UpdateShortcutParams> {
    static Read<macros::repository::UpdateShortcutParams> read(const nlohmann::json& v) {
        return macros::repository::read_update_shortcut_params(v);
    }
};

}  // namespace velto::core::json_read
