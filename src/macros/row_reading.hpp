#pragma once
// Turning result rows of `macros` and `macro_actions` into records. Columns are found by
// name. Most are read strictly (the stored value must have the column's type); a few are
// read tolerantly, because files written by earlier releases hold other kinds there:
//   is_enabled       integer: true unless 0; any other kind: true
//   execution_count  integer; text read as a decimal number (0 when it is not one); else 0
//   execution_mode   text; else "debounce"
//   graph_json       text; else absent
//   position_x/_y    real; else absent

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "macros/models.hpp"
#include "storage/database.hpp"

namespace velto::macros::repository::rows {

// The tolerant rules, one value at a time.
bool tolerant_enabled(const storage::Value* v);
std::int64_t tolerant_execution_count(const storage::Value* v);
std::string tolerant_execution_mode(const storage::Value* v);
std::optional<std::string> tolerant_text(const storage::Value* v);
std::optional<double> tolerant_real(const storage::Value* v);

// A decimal integer text: optional sign, digits only, within int64; anything else is 0.
std::int64_t parse_count_text(std::string_view text);

// Column positions of one query's result, resolved once for all of its rows.
class Layout {
public:
    Layout(const std::vector<std::string>& names, std::initializer_list<std::string_view> columns);
    // nullptr when the query has no such column.
    const storage::Value* get(const storage::Row& row, std::size_t field) const;
    // The column's position in the result, -1 when the query has no such column.
    int index(std::size_t field) const { return index_[field]; }
    std::string_view column(std::size_t field) const { return columns_[field]; }

private:
    std::vector<std::string_view> columns_;
    std::vector<int> index_;
};

// The result columns of a statement that has been stepped onto a row.
std::vector<std::string> column_names(const storage::Statement& stmt);

Layout macro_layout(const std::vector<std::string>& names);
Layout action_layout(const std::vector<std::string>& names);

// `actions_count` is left 0; callers fill it in as their query allows.
std::expected<models::Macro, std::string> read_macro(const storage::Row& row, const Layout& layout);
std::expected<models::MacroAction, std::string> read_action(const storage::Row& row, const Layout& layout);
// The same from the current row of a statement being stepped (large results are read this
// way, without materialising them first).
std::expected<models::Macro, std::string> read_macro(const storage::Statement& stmt, const Layout& layout);
std::expected<models::MacroAction, std::string> read_action(const storage::Statement& stmt, const Layout& layout);

// Runs a query of action rows on one connection and reads every row, in the order returned.
// `expected_rows` sizes the list up front (the count the caller knows of, or 0).
std::expected<std::vector<models::MacroAction>, std::string> query_actions(storage::Connection& conn, std::string_view sql,
                                                                           const std::vector<storage::Param>& params,
                                                                           std::size_t expected_rows = 0);

// The same rows handed to `take` one at a time, each read into the one record (whose texts
// keep their buffers from row to row); `take` answers false to stop with `stop_error`.
// The error text of the first row that does not read, or of the query.
std::optional<std::string> for_each_action(storage::Connection& conn, std::string_view sql,
                                           const std::vector<storage::Param>& params,
                                           const std::function<bool(const models::MacroAction&)>& take,
                                           std::string_view stop_error);


}  // namespace velto::macros::repository::rows
