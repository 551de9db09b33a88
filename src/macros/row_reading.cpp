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

// Strict reads: the stored value must have the column's type; the text names the column.
class Strict {
public:
    Strict(const storage::Row& row, const Layout& layout) : row_(row), layout_(layout) {}

    template <class T>
    void text(std::size_t f, T& out) { read<std::string>(f, "TEXT", false, out); }
    template <class T>
    void integer(std::size_t f, T& out) { read<std::int64_t>(f, "INTEGER", false, out); }
    template <class T>
    void opt_text(std::size_t f, T& out) { read<std::string>(f, "TEXT", true, out); }
    template <class T>
    void opt_integer(std::size_t f, T& out) { read<std::int64_t>(f, "INTEGER", true, out); }
    void boolean(std::size_t f, bool& out) {
        std::int64_t i = 0;
        read<std::int64_t>(f, "INTEGER", false, i);
        out = i != 0;
    }

    bool failed() const { return error_.has_value(); }
    std::string error() const { return *error_; }

private:
    template <class V, class T>
    void read(std::size_t f, std::string_view sql_type, bool optional, T& out) {
        if (failed()) return;
        const storage::Value* v = layout_.get(row_, f);
        if (v == nullptr) {
            error_ = fmt::format("no column found for name: {}", layout_.column(f));
            return;
        }
        if (optional && std::holds_alternative<std::monostate>(*v)) {
            out = T{};
            return;
        }
        if (const V* x = std::get_if<V>(v)) {
            out = *x;
            return;
        }
        error_ = fmt::format("error occurred while decoding column \"{}\": expected {}{}, found {}", layout_.column(f),
                             sql_type, optional ? " or NULL" : "", storage::value_type_name(*v));
    }

    const storage::Row& row_;
    const Layout& layout_;
    std::optional<std::string> error_;
};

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

std::expected<macro_models::Macro, std::string> read_macro(const storage::Row& row, const Layout& layout) {
    macro_models::Macro m;
    Strict s(row, layout);
    s.text(M_ID, m.id);
    s.text(M_NAME, m.name);
    s.integer(M_CREATED_AT, m.created_at);
    s.integer(M_UPDATED_AT, m.updated_at);
    s.opt_integer(M_LAST_OPENED, m.last_opened);
    s.boolean(M_IS_FAVORITE, m.is_favorite);
    s.opt_text(M_FOLDER_ID, m.folder_id);
    s.integer(M_VERSION, m.version);
    s.text(M_TAGS, m.tags);
    s.text(M_ICON_NAME, m.icon_name);
    s.text(M_ICON_COLOR, m.icon_color);
    s.opt_text(M_SHORTCUT, m.shortcut);
    if (s.failed()) return std::unexpected(s.error());
    m.is_enabled = tolerant_enabled(layout.get(row, M_IS_ENABLED));
    m.execution_count = tolerant_execution_count(layout.get(row, M_EXECUTION_COUNT));
    m.execution_mode = tolerant_execution_mode(layout.get(row, M_EXECUTION_MODE));
    m.graph_json = tolerant_text(layout.get(row, M_GRAPH_JSON));
    return m;
}

std::expected<macro_models::MacroAction, std::string> read_action(const storage::Row& row, const Layout& layout) {
    macro_models::MacroAction a;
    Strict s(row, layout);
    s.text(A_ID, a.id);
    s.text(A_MACRO_ID, a.macro_id);
    s.text(A_ACTION_TYPE, a.action_type);
    s.opt_text(A_CATEGORY, a.category);
    s.text(A_PARAMETERS, a.parameters);
    s.opt_text(A_DESCRIPTION, a.description);
    s.opt_integer(A_REPEAT_COUNT, a.repeat_count);
    s.integer(A_POSITION, a.position);
    s.integer(A_CREATED_AT, a.created_at);
    s.integer(A_UPDATED_AT, a.updated_at);
    if (s.failed()) return std::unexpected(s.error());
    a.position_x = tolerant_real(layout.get(row, A_POSITION_X));
    a.position_y = tolerant_real(layout.get(row, A_POSITION_Y));
    a.is_enabled = tolerant_enabled(layout.get(row, A_IS_ENABLED));
    return a;
}

std::expected<std::vector<macro_models::MacroAction>, std::string> read_actions(const std::vector<storage::Row>& rows) {
    std::vector<macro_models::MacroAction> out;
    if (rows.empty()) return out;
    Layout layout = action_layout(rows.front().names());
    out.reserve(rows.size());
    for (const auto& row : rows) {
        auto a = read_action(row, layout);
        if (!a) return std::unexpected(std::move(a.error()));
        out.push_back(std::move(*a));
    }
    return out;
}

}  // namespace velto::macro_repository::rows
