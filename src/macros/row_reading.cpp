/*
 * Reads result rows of the macro and action tables into records, taking the same path whether a
 * row was materialised or is still under a stepped statement. A Layout is built once per query
 * from its column names, and the field enums index it. RowCells and StatementCells offer the same
 * three reads over it, and the templated Reader works on either. Strict fields are read first, and
 * the first error stops the record. The tolerant fields follow and cannot fail. The two query
 * functions at the end add preparing, binding and stepping, and build the Layout on the first row.
 */
#include "macros/row_reading.hpp"

#include <fmt/format.h>

#include <limits>

namespace velto::macros::repository::rows {

namespace {

// The order here must be that of the name list in macro_layout: M_ID is 0 and stands for "id",
// M_GRAPH_JSON is 15 and stands for "graph_json". An enumerator added without its name at the same
// place shifts every later field onto its neighbour's column. The order of the columns in the
// query itself does not matter.
enum MacroField : std::size_t {
    M_ID,
    M_NAME,
    M_CREATED_AT,
    M_UPDATED_AT,
    M_LAST_OPENED,
    M_IS_FAVORITE,
    M_IS_ENABLED,
    M_FOLDER_ID,
    M_VERSION,
    M_TAGS,
    M_EXECUTION_COUNT,
    M_ICON_NAME,
    M_ICON_COLOR,
    M_SHORTCUT,
    M_EXECUTION_MODE,
    M_GRAPH_JSON,
};

// Paired by position with the name list in action_layout, from A_ID at 0 to A_UPDATED_AT at 12;
// change both together.
enum ActionField : std::size_t {
    A_ID,
    A_MACRO_ID,
    A_ACTION_TYPE,
    A_CATEGORY,
    A_PARAMETERS,
    A_DESCRIPTION,
    A_REPEAT_COUNT,
    A_POSITION,
    A_POSITION_X,
    A_POSITION_Y,
    A_IS_ENABLED,
    A_CREATED_AT,
    A_UPDATED_AT,
};

// The columns of one materialised row, found by field.
class RowCells {
public:
    // Only references are kept, so the row and the layout must outlive this object.
    RowCells(const storage::Row& row, const Layout& layout) : row_(row), layout_(layout) {}
    // The column's value, none when the query has no such column.
    std::optional<storage::Value> value(std::size_t f) const {
        const storage::Value* v = layout_.get(row_, f);
        if (v == nullptr) return std::nullopt;
        // A copy, so a caller may move out of it without touching the row.
        return *v;
    }
    // Straight into the field when the column holds that kind; false otherwise (no such
    // column, NULL, another kind), which the caller then reads through value().
    bool text(std::size_t f, std::string& out) const {
        const storage::Value* v = layout_.get(row_, f);
        // NULL is held as monostate, so it fails here like any other kind and is left for the
        // caller to judge.
        const auto* s = v ? std::get_if<std::string>(v) : nullptr;
        if (s == nullptr) return false;
        out = *s;
        return true;
    }
    bool integer(std::size_t f, std::int64_t& out) const {
        const storage::Value* v = layout_.get(row_, f);
        const auto* i = v ? std::get_if<std::int64_t>(v) : nullptr;
        if (i == nullptr) return false;
        out = *i;
        return true;
    }

private:
    const storage::Row& row_;
    const Layout& layout_;
};

// The columns of the row a statement has been stepped onto. Large results are read this
// way: texts go from the database's buffer into the record with one copy.
class StatementCells {
public:
    // The column count is taken once, for the range check in index().
    StatementCells(const storage::Statement& stmt, const Layout& layout)
        : stmt_(stmt), layout_(layout), count_(stmt.column_count()) {}
    std::optional<storage::Value> value(std::size_t f) const {
        int i = index(f);
        if (i < 0) return std::nullopt;
        return stmt_.column(i);
    }
    bool text(std::size_t f, std::string& out) const {
        int i = index(f);
        // The type is asked before the text is fetched: sqlite3_column_text converts other kinds
        // to text, so an integer 5 would pass as "5" and the strict read would lose its meaning.
        if (i < 0 || sqlite3_column_type(stmt_.raw(), i) != SQLITE_TEXT) return false;
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.raw(), i));
        // The length comes from sqlite3_column_bytes, asked after the text itself, so a NUL inside
        // the value does not cut it: the three bytes of "a\0b" arrive as three. assign must not be
        // given a null pointer, hence the empty text in its place.
        out.assign(p != nullptr ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_.raw(), i)));
        return true;
    }
    bool integer(std::size_t f, std::int64_t& out) const {
        int i = index(f);
        // A REAL such as 3.0 is refused too, although SQLite would convert it.
        if (i < 0 || sqlite3_column_type(stmt_.raw(), i) != SQLITE_INTEGER) return false;
        out = sqlite3_column_int64(stmt_.raw(), i);
        return true;
    }

private:
    int index(std::size_t f) const {
        int i = layout_.index(f);
        // A field without a column is already -1 and passes through; an index beyond this
        // statement's columns becomes -1 as well, so callers test only for a negative.
        return i < count_ ? i : -1;
    }
    const storage::Statement& stmt_;
    const Layout& layout_;
    int count_;
};

// Reads the fields of one row: strictly (the stored value must have the column's type; the
// text names the column) or tolerantly.
template <class Cells>
class Reader {
public:
    // One Reader serves one row: its error, once set, is not cleared.
    Reader(const Cells& cells, const Layout& layout) : cells_(cells), layout_(layout) {}

    void text(std::size_t f, std::string& out) { strict<std::string>(f, "TEXT", false, out); }
    void opt_text(std::size_t f, std::optional<std::string>& out) { strict<std::string>(f, "TEXT", true, out); }
    void integer(std::size_t f, std::int64_t& out) { strict<std::int64_t>(f, "INTEGER", false, out); }
    void opt_integer(std::size_t f, std::optional<std::int64_t>& out) { strict<std::int64_t>(f, "INTEGER", true, out); }
    // Any integer other than 0 is true, so a stored 2 reads as true. NULL is an error here, unlike
    // in the tolerant reading of is_enabled.
    void boolean(std::size_t f, bool& out) {
        std::int64_t i = 0;
        strict<std::int64_t>(f, "INTEGER", false, i);
        out = i != 0;
    }

    // Tolerant reads: `rule` maps the value (nullptr for a missing column) to the field.
    template <class T, class Rule>
    void tolerant(std::size_t f, T& out, Rule rule) {
        // The rule gets a pointer to this local copy and may move from it. The earlier error is
        // not looked at, so callers check failed() before they come here.
        std::optional<storage::Value> v = cells_.value(f);
        out = rule(v ? &*v : nullptr);
    }

    bool failed() const { return error_.has_value(); }
    // Call only after failed() has answered true; there is no text to return otherwise.
    std::string error() const { return *error_; }

private:
    // The usual case, a column of the field's own kind, without an intermediate value.
    bool direct(std::size_t f, std::string& out) { return cells_.text(f, out); }
    bool direct(std::size_t f, std::int64_t& out) { return cells_.integer(f, out); }
    // The string is created inside the optional first, so that the text lands in it directly. When
    // the column holds no text it is removed again, or a refused value would look like a present,
    // empty one.
    bool direct(std::size_t f, std::optional<std::string>& out) {
        if (cells_.text(f, out.emplace())) return true;
        out.reset();
        return false;
    }
    bool direct(std::size_t f, std::optional<std::int64_t>& out) {
        std::int64_t i = 0;
        if (!cells_.integer(f, i)) return false;
        out = i;
        return true;
    }

    // V is the kind the column must hold, T the field's type, either V or an optional of it. After
    // the first error each later call returns at once, so a run of reads needs one check at its
    // end and error() names the first bad column in reading order.
    template <class V, class T>
    void strict(std::size_t f, std::string_view sql_type, bool optional, T& out) {
        if (failed()) return;
        if (direct(f, out)) return;
        std::optional<storage::Value> v = cells_.value(f);
        // A column the query did not select is an error even for an optional field; only a stored
        // NULL may stand for "none".
        if (!v) {
            error_ = fmt::format("no column found for name: {}", layout_.column(f));
            return;
        }
        // The reset matters where one record serves many rows, as in for_each_action. If one row
        // has a repeat_count of 3 and the next has NULL, direct() leaves the 3 in place and this
        // assignment clears it.
        if (optional && std::holds_alternative<std::monostate>(*v)) {
            out = T{};
            return;
        }
        if (V* x = std::get_if<V>(&*v)) {
            out = std::move(*x);
            return;
        }
        // A description that holds an integer is reported as "expected TEXT or NULL", a name that
        // holds one as "expected TEXT", each followed by the kind found.
        error_ = fmt::format("error occurred while decoding column \"{}\": expected {}{}, found {}", layout_.column(f),
                             sql_type, optional ? " or NULL" : "", storage::value_type_name(*v));
    }

    const Cells& cells_;
    const Layout& layout_;
    std::optional<std::string> error_;
};

template <class Cells>
std::expected<models::Macro, std::string> macro_from(const Cells& cells, const Layout& layout) {
    models::Macro m;
    Reader<Cells> r(cells, layout);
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
    // One check covers all the strict reads above. It stands before the tolerant ones so that a
    // row already refused does not cost a copy of its graph text.
    if (r.failed()) return std::unexpected(r.error());
    // A query that lacks one of these four columns still gives a macro: enabled, count 0,
    // "debounce", no graph.
    r.tolerant(M_IS_ENABLED, m.is_enabled, tolerant_enabled);
    r.tolerant(M_EXECUTION_COUNT, m.execution_count, tolerant_execution_count);
    r.tolerant(M_EXECUTION_MODE, m.execution_mode, tolerant_execution_mode);
    // graph_json can be large: moved, not copied.
    r.tolerant(M_GRAPH_JSON, m.graph_json, [](storage::Value* v) -> std::optional<std::string> {
        // The pointer leads to the copy made in Reader::tolerant, so moving from it leaves the row
        // as it was.
        if (v != nullptr)
            if (auto* s = std::get_if<std::string>(v)) return std::move(*s);
        return std::nullopt;
    });
    return m;
}

// Fills `a`, a default record, from one row; the error text when a column does not fit.
template <class Cells>
std::optional<std::string> fill_action(const Cells& cells, const Layout& layout, models::MacroAction& a) {
    Reader<Cells> r(cells, layout);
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
    // On an error the record is partly filled, so the caller must not use it.
    if (r.failed()) return r.error();
    r.tolerant(A_POSITION_X, a.position_x, tolerant_real);
    r.tolerant(A_POSITION_Y, a.position_y, tolerant_real);
    r.tolerant(A_IS_ENABLED, a.is_enabled, tolerant_enabled);
    return std::nullopt;
}

template <class Cells>
std::expected<models::MacroAction, std::string> action_from(const Cells& cells, const Layout& layout) {
    models::MacroAction a;
    if (auto error = fill_action(cells, layout, a)) return std::unexpected(std::move(*error));
    return a;
}

}  // namespace

// Only the integer 0 disables. NULL and even the text "0" count as enabled.
bool tolerant_enabled(const storage::Value* v) {
    if (v == nullptr) return true;
    if (const auto* i = std::get_if<std::int64_t>(v)) return *i != 0;
    return true;
}

// "+7" gives 7 and "-12" gives -12, while "12a", " 5" and "1.5" each give 0, so a caller cannot
// tell a bad text from a stored zero.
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
        // Tested before multiplying, because signed overflow is undefined. min / 10 is
        // -922337203685477580 and min % 10 is -8, so once the value stands at min / 10 a last
        // digit of 8 still fits and a 9 gives 0.
        if (value < min / 10 || (value == min / 10 && -digit < min % 10)) return 0;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // 9223372036854775808 without a minus sign ends up here: it fits as a negative number but has
    // no positive counterpart in int64.
    if (value == min) return 0;
    return -value;
}

// The text "42" gives 42, but a REAL 42.0 gives 0.
std::int64_t tolerant_execution_count(const storage::Value* v) {
    if (v == nullptr) return 0;
    if (const auto* i = std::get_if<std::int64_t>(v)) return *i;
    if (const auto* s = std::get_if<std::string>(v)) return parse_count_text(*s);
    return 0;
}

// An empty text is a text and is returned as it is; only another kind, NULL or a missing column
// gives the default.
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

// Integers are not converted: a position stored as the integer 120 reads as absent, one stored as
// 120.0 as 120.
std::optional<double> tolerant_real(const storage::Value* v) {
    if (v != nullptr)
        if (const auto* d = std::get_if<double>(v)) return *d;
    return std::nullopt;
}

// For each wanted column this finds its place in the result. With names {"name", "id"} the field
// for "id" gets 1, and a column not among them gets -1. The match is case-sensitive, and the first
// of two equal names wins. `names` is needed only during construction, but the views in `columns`
// are kept.
Layout::Layout(const std::vector<std::string>& names, std::initializer_list<std::string_view> columns) : columns_(columns) {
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
    // A row shorter than the layout expects counts as lacking the column. `field` itself is not
    // checked and must come from the enum that belongs to this layout.
    if (i < 0 || static_cast<std::size_t>(i) >= row.size()) return nullptr;
    return &row.at(static_cast<std::size_t>(i));
}

// The names are string literals, so the views the Layout keeps stay valid for as long as it lives.
Layout macro_layout(const std::vector<std::string>& names) {
    return Layout(
        names, {"id", "name", "created_at", "updated_at", "last_opened", "is_favorite", "is_enabled", "folder_id", "version",
                "tags", "execution_count", "icon_name", "icon_color", "shortcut", "execution_mode", "graph_json"});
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

std::expected<models::Macro, std::string> read_macro(const storage::Row& row, const Layout& layout) {
    return macro_from(RowCells(row, layout), layout);
}

std::expected<models::MacroAction, std::string> read_action(const storage::Row& row, const Layout& layout) {
    return action_from(RowCells(row, layout), layout);
}

// Reads the row the statement stands on and does not step it. The record owns its texts, so the
// statement may move on afterwards.
std::expected<models::Macro, std::string> read_macro(const storage::Statement& stmt, const Layout& layout) {
    return macro_from(StatementCells(stmt, layout), layout);
}

std::expected<models::MacroAction, std::string> read_action(const storage::Statement& stmt, const Layout& layout) {
    return action_from(StatementCells(stmt, layout), layout);
}

}  // namespace velto::macros::repository::rows

namespace velto::macros::repository::rows {

// All rows or none: an error in a later row drops the ones already read.
std::expected<std::vector<models::MacroAction>, std::string> query_actions(storage::Connection& conn, std::string_view sql,
                                                                           const std::vector<storage::Param>& params,
                                                                           std::size_t expected_rows) {
    auto stmt = conn.prepare(sql);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto b = stmt->bind_all(params); !b) return std::unexpected(b.error());
    std::vector<models::MacroAction> out;
    // Records are large: growing the list step by step would move each of them several times.
    out.reserve(expected_rows);
    std::optional<Layout> layout;
    for (;;) {
        auto more = stmt->step();
        if (!more) return std::unexpected(more.error());
        if (!*more) return out;
        // Done on the first row and used for the rest. A query without rows builds no layout, so a
        // column missing from it is not reported then.
        if (!layout) layout.emplace(action_layout(column_names(*stmt)));
        // Read in place, into the list's own element.
        if (auto error = fill_action(StatementCells(*stmt, *layout), *layout, out.emplace_back()))
            return std::unexpected(std::move(*error));
    }
}

// An empty optional means that every row was read and taken. `take` sees the same record object
// each time, so it must copy whatever it wants to keep beyond the call.
std::optional<std::string> for_each_action(storage::Connection& conn, std::string_view sql,
                                           const std::vector<storage::Param>& params,
                                           const std::function<bool(const models::MacroAction&)>& take,
                                           std::string_view stop_error) {
    auto stmt = conn.prepare(sql);
    if (!stmt) return stmt.error();
    if (auto b = stmt->bind_all(params); !b) return b.error();
    std::optional<Layout> layout;
    // A read that succeeds sets every field (fill_action), so the one record serves each row.
    models::MacroAction a;
    for (;;) {
        auto more = stmt->step();
        if (!more) return more.error();
        if (!*more) return std::nullopt;
        if (!layout) layout.emplace(action_layout(column_names(*stmt)));
        if (auto error = fill_action(StatementCells(*stmt, *layout), *layout, a)) return error;
        // Stopping counts as a failure to the caller, and the remaining rows are not read.
        if (!take(a)) return std::string(stop_error);
    }
}

}  // namespace velto::macros::repository::rows
