#include "macros/models.hpp"

#include <type_traits>

#include "core/json_read.hpp"
#include "core/json_values.hpp"

namespace velto::macro_models {

namespace {

using json_read::FieldCursor;

// Members appended in the order given, without the look-up `j[key]` makes before each one:
// replies hold records by the hundred thousand, and the look-ups cost more than the values.
class Members {
public:
    explicit Members(std::size_t count) : j_(nlohmann::ordered_json::object()) { list().reserve(count); }
    template <class V>
    Members& add(const char* key, V&& value) {
        list().emplace_back(key, nlohmann::ordered_json(std::forward<V>(value)));
        return *this;
    }
    nlohmann::ordered_json take() { return std::move(j_); }

private:
    using Object = nlohmann::ordered_json::object_t;
    using List = std::vector<Object::value_type, Object::allocator_type>;
    List& list() { return static_cast<List&>(j_.get_ref<Object&>()); }
    nlohmann::ordered_json j_;
};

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

namespace {

// An action's members, its texts copied from `a` or, for an rvalue, moved out of it.
template <class A>
nlohmann::ordered_json action_json(A&& a) {
    Members j(13);
    j.add("id", std::forward<A>(a).id)
        .add("macro_id", std::forward<A>(a).macro_id)
        .add("action_type", std::forward<A>(a).action_type)
        .add("category", or_null(std::forward<A>(a).category))
        .add("parameters", std::forward<A>(a).parameters)
        .add("description", or_null(std::forward<A>(a).description))
        .add("repeat_count", or_null(a.repeat_count))
        .add("position", a.position)
        .add("position_x", or_null(a.position_x))
        .add("position_y", or_null(a.position_y))
        .add("is_enabled", a.is_enabled)
        .add("created_at", a.created_at)
        .add("updated_at", a.updated_at);
    return j.take();
}

// For an rvalue the actions' texts are moved into the value: a macro of 100,000 actions is
// over a million values, and copying their texts cost three times the rest.
template <class M>
nlohmann::ordered_json macro_json(M&& m) {
    nlohmann::ordered_json actions = nlohmann::ordered_json::array();
    auto& out = actions.get_ref<nlohmann::ordered_json::array_t&>();
    out.reserve(m.actions.size());
    for (auto& a : m.actions) {
        if constexpr (std::is_rvalue_reference_v<M&&>) out.push_back(action_json(std::move(a)));
        else out.push_back(action_json(a));
    }
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["macro_info"] = to_json(m.macro_info);
    j["actions"] = std::move(actions);
    return j;
}

}  // namespace

nlohmann::ordered_json to_json(const MacroAction& a) { return action_json(a); }

namespace {

template <class T>
dispatch::Cell cell(const std::optional<T>& value) {
    if (!value) return nullptr;
    if constexpr (std::is_same_v<T, std::string>) return std::string_view(*value);
    else return *value;
}

}  // namespace

std::shared_ptr<const dispatch::StreamedReply> streamed_json(MacroWithActions&& m) {
    auto held = std::make_shared<const std::vector<MacroAction>>(std::move(m.actions));
    auto reply = std::make_shared<dispatch::StreamedReply>();
    reply->value = nlohmann::ordered_json::object();
    reply->value["macro_info"] = to_json(m.macro_info);
    reply->value["actions"] = nullptr;
    reply->member = "actions";
    // The members of action_json, in its order.
    reply->records.columns = {"id",       "macro_id",   "action_type", "category",   "parameters",
                              "description", "repeat_count", "position",  "position_x", "position_y",
                              "is_enabled",  "created_at", "updated_at"};
    reply->records.rows = held->size();
    reply->records.read = [actions = held.get()](std::size_t row, dispatch::Cell* out) {
        const MacroAction& a = (*actions)[row];
        out[0] = std::string_view(a.id);
        out[1] = std::string_view(a.macro_id);
        out[2] = std::string_view(a.action_type);
        out[3] = cell(a.category);
        out[4] = std::string_view(a.parameters);
        out[5] = cell(a.description);
        out[6] = cell(a.repeat_count);
        out[7] = a.position;
        out[8] = cell(a.position_x);
        out[9] = cell(a.position_y);
        out[10] = a.is_enabled;
        out[11] = a.created_at;
        out[12] = a.updated_at;
    };
    reply->records.keep = std::move(held);
    return reply;
}
nlohmann::ordered_json to_json(const MacroWithActions& m) { return macro_json(m); }
nlohmann::ordered_json to_json(MacroWithActions&& m) { return macro_json(std::move(m)); }

nlohmann::ordered_json to_json(const std::vector<Macro>& list) {
    nlohmann::ordered_json j = nlohmann::ordered_json::array();
    for (const auto& m : list) j.push_back(to_json(m));
    return j;
}

std::expected<Macro, std::string> read_macro(const nlohmann::json& v) {
    Macro m;
    FieldCursor c(v, "Macro", 17);
    c.required("id", m.id);
    c.required("name", m.name);
    c.required("created_at", m.created_at);
    c.required("updated_at", m.updated_at);
    c.optional("last_opened", m.last_opened);
    c.required("is_favorite", m.is_favorite);
    c.required("is_enabled", m.is_enabled);
    c.optional("folder_id", m.folder_id);
    c.required("version", m.version);
    c.required("tags", m.tags);
    c.required("execution_count", m.execution_count);
    c.required("icon_name", m.icon_name);
    c.required("icon_color", m.icon_color);
    c.optional("shortcut", m.shortcut);
    c.required("execution_mode", m.execution_mode);
    // Required on input although its value is recomputed on every read and never stored.
    c.required("actions_count", m.actions_count);
    c.optional("graph_json", m.graph_json);
    c.finish();
    if (c.failed()) return std::unexpected(c.error());
    return m;
}

std::expected<MacroAction, std::string> read_macro_action(const nlohmann::json& v) {
    MacroAction a;
    FieldCursor c(v, "MacroAction", 13);
    c.required("id", a.id);
    c.required("macro_id", a.macro_id);
    c.required("action_type", a.action_type);
    c.optional("category", a.category);
    c.required("parameters", a.parameters);
    c.optional("description", a.description);
    c.optional("repeat_count", a.repeat_count);
    c.required("position", a.position);
    c.optional("position_x", a.position_x);
    c.optional("position_y", a.position_y);
    c.required("is_enabled", a.is_enabled);
    c.required("created_at", a.created_at);
    c.required("updated_at", a.updated_at);
    c.finish();
    if (c.failed()) return std::unexpected(c.error());
    return a;
}

std::expected<std::vector<MacroAction>, std::string> read_macro_actions(const nlohmann::json& v) {
    return json_read::read<std::vector<MacroAction>>(v);
}

}  // namespace velto::macro_models

namespace velto::macro_repository {

std::expected<UpdateShortcutParams, std::string> read_update_shortcut_params(const nlohmann::json& v) {
    UpdateShortcutParams p;
    json_read::FieldCursor c(v, "UpdateShortcutParams", 3);
    c.required("macroId", p.macro_id);
    c.optional("shortcut", p.shortcut);
    c.optional("executionMode", p.execution_mode);
    c.finish();
    if (c.failed()) return std::unexpected(c.error());
    return p;
}

}  // namespace velto::macro_repository
