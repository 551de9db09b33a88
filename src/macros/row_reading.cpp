#include "macros/row_reading.hpp"

#include <fmt/format.h>

#include <limits>

namespace velto::macro_repository::rows {

namespace {

enum MacroField : std::size_t {
    M_ID, M_NAME, M_CREATED_AT, M_UPDATED_AT, M_LAST_OPENED, M_IS_FAVORITE, M_IS_ENABLED, M_FOLDER_ID,
    M_VERSION, M_TAGS, M_EXECUTION_COUNT, M_ICON_NAME, M_ICON_COLOR, M_SHORTCUT, M_EXECUTION_MODE, M_GRAPH_JSON,
};

enum ActionField : std::size_t {
    A_ID, A_MACRO_ID, A_ACTION_TYPE, A_CATEGORY, A_PARAMETERS, A_DESCRIPTION, A_REPEAT_COUNT, A_POSITION,
    A_POSITION_X, A_POSITION_Y, A_IS_ENABLED, A_CREATED_AT, A_UPDATED_AT,
};

// Reads the fields of one row: strictly (the stored value must have the column's type; the
// text names the column) or tolerantly. `Get` answers the value of a field's column, or
// none when the query has no such column; values are taken, so texts move into the record.
template <class Get>
class Reader {
public:
    Reader(Get get, const Layout& layout) : get_(std::move(get)), layout_(layout) {}

    void text(std::size_t f, std::string& out) { strict<std::string>(f, "TEXT", false, out); }
    void opt_text(std::size_t f, std::optional<std::string>& out) { strict<std::string>(f, "TEXT", true, out); }
    void integer(std::size_t f, std::int64_t& out) { strict<std::int64_t>(f, "INTEGER", false, out); }
    void opt_integer(std::size_t f, std::optional<std::int64_t>& out) { strict<std::int64_t>(f, "INTEGER", true, out); }
    void boolean(std::size_t f, bool& out) {
        std::int64_t i = 0;
        strict<std::int64_t>(f, "INTEGER", false, i);
        out = i != 0;
    }

    // Tolerant reads: `rule` maps the value (nullptr for a missing column) to the field.
    template <class T, class Rule>
    void tolerant(std::size_t f, T& out, Rule rule) {
        std::optional<storage::Value> v = get_(f);
        out = rule(v ? &*v : nullptr);
    }

    bool failed() const { return error_.has_value(); }
    std::string error() const { return *error_; }

private:
    template <class V, class T>
    void strict(std::size_t f, std::string_view sql_type, bool optional, T& out) {
        if (failed()) return;
        std::optional<storage::Value> v = get_(f);
        if (!v) {
            error_ = fmt::format("no column found for name: {}", layout_.column(f));
            return;
        }
        if (optional && std::holds_alternative<std::monostate>(*v)) {
            out = T{};
            return;
        }
        if (V* x = std::get_if<V>(&*v)) {
            out = std::move(*x);
            return;
        }
        error_ = fmt::format("error occurred while decoding column \"{}\": expected {}{}, found {}", layout_.column(f),
                             sql_type, optional ? " or NULL" : "", storage::value_type_name(*v));
    }

    Get get_;
    const Layout& layout_;
    std::optional<std::string> error_;
};

template <class Get>
std::expected<macro_models::Macro, std::string> macro_from(Get get, const Layout& layout) {
    macro_models::Macro m;
    Reader<Get> r(std::move(get), layout);
    r.text(M_ID, m.id);
    r.text(M_NAME, m.name);
    r.integer(M_CREATED_AT, m.created_at);
    r.integer(M_UPDATED_AT, m.updated_at);
    r.opt_integer(M_LAST_OPENED, m.last_opened);
    r.boolean(M_IS_FAVORITE, m.is_favorite);
    r.opt_text(M_FOLDER_ID, m.folder_id);
    r.integer(M_VERSION, m.version);
    r.text(M_TAGS, m.tags);
    r.text(M_ICON_NAME, m.icon_name);
    r.text(M_ICON_COLOR, m.icon_color);
    r.opt_text(M_SHORTCUT, m.shortcut);
    if (r.failed()) return std::unexpected(r.error());
    r.tolerant(M_IS_ENABLED, m.is_enabled, tolerant_enabled);
    r.tolerant(M_EXECUTION_COUNT, m.execution_count, tolerant_execution_count);
    r.tolerant(M_EXECUTION_MODE, m.execution_mode, tolerant_execution_mode);
    // graph_json can be large: moved, not copied.
    r.tolerant(M_GRAPH_JSON, m.graph_json, [](storage::Value* v) -> std::optional<std::string> {
        if (v != nullptr)
            if (auto* s = std::get_if<std::string>(v)) return std::move(*s);
        return std::nullopt;
    });
    return m;
}

template <class Get>
std::expected<macro_models::MacroAction, std::string> action_from(Get get, const Layout& layout) {
    macro_models::MacroAction a;
    Reader<Get> r(std::move(get), layout);
    r.text(A_ID, a.id);
    r.text(A_MACRO_ID, a.macro_id);
    r.text(A_ACTION_TYPE, a.action_type);
    r.opt_text(A_CATEGORY, a.category);
    r.text(A_PARAMETERS, a.parameters);
    r.opt_text(A_DESCRIPTION, a.description);
    r.opt_integer(A_REPEAT_COUNT, a.repeat_count);
    r.integer(A_POSITION, a.position);
    r.integer(A_CREATED_AT, a.created_at);
    r.integer(A_UPDATED_AT, a.updated_at);
    if (r.failed()) return std::unexpected(r.error());
    r.tolerant(A_POSITION_X, a.position_x, tolerant_real);
    r.tolerant(A_POSITION_Y, a.position_y, tolerant_real);
    r.tolerant(A_IS_ENABLED, a.is_enabled, tolerant_enabled);
    return a;
}

auto row_getter(const storage::Row& row, const Layout& layout) {
    return [&row, &layout](std::size_t f) -> std::optional<storage::Value> {
        const storage::Value* v = layout.get(row, f);
        if (v == nullptr) return std::nullopt;
        return *v;
    };
}

auto statement_getter(const storage::Statement& stmt, const Layout& layout) {
    return [&stmt, &layout](std::size_t f) -> std::optional<storage::Value> {
        int i = layout.index(f);
        if (i < 0 || i >= stmt.column_count()) return std::nullopt;
        return stmt.column(i);
    };
}

}  // namespace

bool tolerant_enabled(const storage::Value* v) {
    if (v == nullptr) return true;
    if (const auto* i = std::get_if<std::int64_t>(v)) return *i != 0;
    return true;
}

std::int64_t parse_count_text(std::string_view text) {
    std::size_t pos = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        pos = 1;
    }
    if (pos == text.size()) return 0;  // empty, or a sign alone
    // Accumulate towards the negative side, which holds the larger magnitude.
    std::int64_t value = 0;
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    for (; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c < '0' || c > '9') return 0;
        int digit = c - '0';
        if (value < min / 10 || (value == min / 10 && -digit < min % 10)) return 0;
        value = value * 10 - digit;
    }
    if (negative) return value;
    if (value == min) return 0;
    return -value;
}

std::int64_t tolerant_execution_count(const storage::Value* v) {
    if (v == nullptr) return 0;
    if (const auto* i = std::get_if<std::int64_t>(v)) return *i;
    if (const auto* s = std::get_if<std::string>(v)) return parse_count_text(*s);
    return 0;
}

std::string tolerant_execution_mode(const storage::Value* v) {
    if (v != nullptr)
        if (const auto* s = std::get_if<std::string>(v)) return *s;
    return "debounce";
}

std::optional<std::string> tolerant_text(const storage::Value* v) {
    if (v != nullptr)
        if (const auto* s = std::get_if<std::string>(v)) return *s;
    return std::nullopt;
}

std::optional<double> tolerant_real(const storage::Value* v) {
    if (v != nullptr)
        if (const auto* d = std::get_if<double>(v)) return *d;
    return std::nullopt;
}

Layout::Layout(const std::vector<std::string>& names, std::initializer_list<std::string_view> columns)
    : columns_(columns) {
    index_.reserve(columns_.size());
    for (auto c : columns_) {
        int found = -1;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == c) {
                found = static_cast<int>(i);
                break;
            }
        index_.push_back(found);
    }
}

const storage::Value* Layout::get(const storage::Row& row, std::size_t field) const {
    int i = index_[field];
    if (i < 0 || static_cast<std::size_t>(i) >= row.size()) return nullptr;
    return &row.at(static_cast<std::size_t>(i));
}

Layout macro_layout(const std::vector<std::string>& names) {
    return Layout(names, {"id", "name", "created_at", "updated_at", "last_opened", "is_favorite", "is_enabled",
                          "folder_id", "version", "tags", "execution_count", "icon_name", "icon_color", "shortcut",
                          "execution_mode", "graph_json"});
}

Layout action_layout(const std::vector<std::string>& names) {
    return Layout(names, {"id", "macro_id", "action_type", "category", "parameters", "description", "repeat_count",
                          "position", "position_x", "position_y", "is_enabled", "created_at", "updated_at"});
}

std::vector<std::string> column_names(const storage::Statement& stmt) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(stmt.column_count()));
    for (int i = 0; i < stmt.column_count(); ++i) names.push_back(stmt.column_name(i));
    return names;
}

std::expected<macro_models::Macro, std::string> read_macro(const storage::Row& row, const Layout& layout) {
    return macro_from(row_getter(row, layout), layout);
}

std::expected<macro_models::MacroAction, std::string> read_action(const storage::Row& row, const Layout& layout) {
    return action_from(row_getter(row, layout), layout);
}

std::expected<macro_models::Macro, std::string> read_macro(const storage::Statement& stmt, const Layout& layout) {
    return macro_from(statement_getter(stmt, layout), layout);
}

std::expected<macro_models::MacroAction, std::string> read_action(const storage::Statement& stmt, const Layout& layout) {
    return action_from(statement_getter(stmt, layout), layout);
}

}  // namespace velto::macro_repository::rows

namespace velto::macro_repository::rows {

std::expected<std::vector<macro_models::MacroAction>, std::string> query_actions(
    storage::Connection& conn, std::string_view sql, const std::vector<storage::Param>& params) {
    auto stmt = conn.prepare(sql);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto b = stmt->bind_all(params); !b) return std::unexpected(b.error());
    std::vector<macro_models::MacroAction> out;
    std::optional<Layout> layout;
    for (;;) {
        auto more = stmt->step();
        if (!more) return std::unexpected(more.error());
        if (!*more) return out;
        if (!layout) layout.emplace(action_layout(column_names(*stmt)));
        auto a = read_action(*stmt, *layout);
        if (!a) return std::unexpected(std::move(a.error()));
        out.push_back(std::move(*a));
    }
}

}  // namespace velto::macro_repository::rows
