#include "macros/models.hpp"

#include "macros/record_reader.hpp"

namespace velto::macro_models {

namespace {

template <class T>
nlohmann::ordered_json or_null(const std::optional<T>& v) {
    if (!v) return nullptr;
    return *v;
}

using reading::FieldCursor;

}  // namespace

nlohmann::ordered_json to_json(const Macro& m) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = m.id;
    j["name"] = m.name;
    j["created_at"] = m.created_at;
    j["updated_at"] = m.updated_at;
    j["last_opened"] = or_null(m.last_opened);
    j["is_favorite"] = m.is_favorite;
    j["is_enabled"] = m.is_enabled;
    j["folder_id"] = or_null(m.folder_id);
    j["version"] = m.version;
    j["tags"] = m.tags;
    j["execution_count"] = m.execution_count;
    j["icon_name"] = m.icon_name;
    j["icon_color"] = m.icon_color;
    j["shortcut"] = or_null(m.shortcut);
    j["execution_mode"] = m.execution_mode;
    j["actions_count"] = m.actions_count;
    j["graph_json"] = or_null(m.graph_json);
    return j;
}

nlohmann::ordered_json to_json(const MacroAction& a) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = a.id;
    j["macro_id"] = a.macro_id;
    j["action_type"] = a.action_type;
    j["category"] = or_null(a.category);
    j["parameters"] = a.parameters;
    j["description"] = or_null(a.description);
    j["repeat_count"] = or_null(a.repeat_count);
    j["position"] = a.position;
    j["position_x"] = or_null(a.position_x);
    j["position_y"] = or_null(a.position_y);
    j["is_enabled"] = a.is_enabled;
    j["created_at"] = a.created_at;
    j["updated_at"] = a.updated_at;
    return j;
}

nlohmann::ordered_json to_json(const MacroWithActions& m) {
    nlohmann::ordered_json actions = nlohmann::ordered_json::array();
    for (const auto& a : m.actions) actions.push_back(to_json(a));
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["macro_info"] = to_json(m.macro_info);
    j["actions"] = std::move(actions);
    return j;
}

nlohmann::ordered_json to_json(const std::vector<Macro>& list) {
    nlohmann::ordered_json j = nlohmann::ordered_json::array();
    for (const auto& m : list) j.push_back(to_json(m));
    return j;
}

std::expected<Macro, std::string> read_macro(const nlohmann::json& v) {
    Macro m;
    FieldCursor c(v, "Macro", 17);
    c.required("id", reading::text, m.id);
    c.required("name", reading::text, m.name);
    c.required("created_at", reading::int64, m.created_at);
    c.required("updated_at", reading::int64, m.updated_at);
    c.optional("last_opened", reading::int64, m.last_opened);
    c.required("is_favorite", reading::boolean, m.is_favorite);
    c.required("is_enabled", reading::boolean, m.is_enabled);
    c.optional("folder_id", reading::text, m.folder_id);
    c.required("version", reading::int64, m.version);
    c.required("tags", reading::text, m.tags);
    c.required("execution_count", reading::int64, m.execution_count);
    c.required("icon_name", reading::text, m.icon_name);
    c.required("icon_color", reading::text, m.icon_color);
    c.optional("shortcut", reading::text, m.shortcut);
    c.required("execution_mode", reading::text, m.execution_mode);
    // Required on input although its value is recomputed on every read and never stored.
    c.required("actions_count", reading::int64, m.actions_count);
    c.optional("graph_json", reading::text, m.graph_json);
    c.finish();
    if (c.failed()) return std::unexpected(c.error());
    return m;
}

std::expected<MacroAction, std::string> read_macro_action(const nlohmann::json& v) {
    MacroAction a;
    FieldCursor c(v, "MacroAction", 13);
    c.required("id", reading::text, a.id);
    c.required("macro_id", reading::text, a.macro_id);
    c.required("action_type", reading::text, a.action_type);
    c.optional("category", reading::text, a.category);
    c.required("parameters", reading::text, a.parameters);
    c.optional("description", reading::text, a.description);
    c.optional("repeat_count", reading::int64, a.repeat_count);
    c.required("position", reading::int64, a.position);
    c.optional("position_x", reading::float64, a.position_x);
    c.optional("position_y", reading::float64, a.position_y);
    c.required("is_enabled", reading::boolean, a.is_enabled);
    c.required("created_at", reading::int64, a.created_at);
    c.required("updated_at", reading::int64, a.updated_at);
    c.finish();
    if (c.failed()) return std::unexpected(c.error());
    return a;
}

std::expected<std::vector<MacroAction>, std::string> read_macro_actions(const nlohmann::json& v) {
    if (!v.is_array()) return std::unexpected(reading::invalid_type(v, "a sequence"));
    std::vector<MacroAction> out;
    out.reserve(v.size());
    for (const auto& e : v) {
        auto a = read_macro_action(e);
        if (!a) return std::unexpected(std::move(a.error()));
        out.push_back(std::move(*a));
    }
    return out;
}

}  // namespace velto::macro_models

namespace velto::macro_repository {

std::expected<UpdateShortcutParams, std::string> read_update_shortcut_params(const nlohmann::json& v) {
    UpdateShortcutParams p;
    macro_models::reading::FieldCursor c(v, "UpdateShortcutParams", 3);
    c.required("macroId", macro_models::reading::text, p.macro_id);
    c.optional("shortcut", macro_models::reading::text, p.shortcut);
    c.optional("executionMode", macro_models::reading::text, p.execution_mode);
    c.finish();
    if (c.failed()) return std::unexpected(c.error());
    return p;
}

}  // namespace velto::macro_repository
