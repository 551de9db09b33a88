// Action rows read from a materialised row, from a statement being stepped, and by
// query_actions must come out the same: the same record, or the same error text.

#include <gtest/gtest.h>

#include "macros/row_reading.hpp"
#include "test_db.hpp"

using namespace velto;
using namespace velto::macros::repository;
using velto::macros::test::DbTest;

namespace {

using RowReadingTest = DbTest;

// One action row as a SELECT of literals, with `column` given the SQL expression `value`
// (or left out when `value` is empty).
std::string action_select(const std::string& column = "", const std::string& value = "") {
    // A row that every reader accepts, so a test case differs from it in one column only. The
    // literals come from no table, hence no column affinity converts them and each reader sees
    // exactly the type written here.
    const std::vector<std::pair<std::string, std::string>> columns = {
        {"id", "'a1'"},
        {"macro_id", "'m1'"},
        {"action_type", "'left_click'"},
        {"category", "'Souris'"},
        {"parameters", "'{\"x\":1}'"},
        {"description", "NULL"},
        {"repeat_count", "3"},
        {"position", "7"},
        {"position_x", "1.5"},
        {"position_y", "NULL"},
        {"is_enabled", "1"},
        {"created_at", "600"},
        {"updated_at", "700"},
    };
    std::string sql = "SELECT ";
    bool first = true;
    for (const auto& [name, literal] : columns) {
        // With the default arguments no name matches and all literals stay. For "category" and "5"
        // the result contains 5 AS category, while an empty value drops the column altogether.
        std::string expression = name == column ? value : literal;
        if (expression.empty()) continue;
        // The comma goes before each column except the first one written, so the SQL stays valid
        // even if the leading column is left out.
        if (!first) sql += ", ";
        first = false;
        // The alias is required because the readers find their columns by name.
        sql += expression + " AS " + name;
    }
    return sql;
}

// Each member holds either the record or the error text, so the three ways can be compared in both
// outcomes.
struct ReadOutcome {
    std::expected<macros::models::MacroAction, std::string> from_row, from_statement, from_query;
};

// Runs the same SQL once per way of reading, on one connection. Trouble with the setup is thrown,
// so that it cannot pass for the decoding error a case expects.
ReadOutcome read_all_ways(const storage::PoolHandle& pool, const std::string& sql) {
    auto conn = pool->acquire();
    if (!conn) throw std::runtime_error(conn.error());
    auto row = (*conn)->query_one(sql);
    // The first test catches a failed query, the second a query that gave no row.
    if (!row || !*row) throw std::runtime_error("no row");
    auto from_row = rows::read_action(**row, rows::action_layout((*row)->names()));

    auto stmt = (*conn)->prepare(sql);
    // A statement has values to read only after a step that reached a row. A step that fails
    // counts as no row here.
    if (!stmt || !stmt->step().value_or(false)) throw std::runtime_error("no statement row");
    auto from_statement = rows::read_action(*stmt, rows::action_layout(rows::column_names(*stmt)));

    auto list = rows::query_actions(**conn, sql, {}, 4);
    // Spelling out the type on the success branch gives both branches a common type, as
    // std::unexpected converts to it. An empty list makes at(0) throw, and the check below rejects
    // more than one row.
    std::expected<macros::models::MacroAction, std::string> from_query =
        list ? std::expected<macros::models::MacroAction, std::string>((*list).at(0)) : std::unexpected(list.error());
    if (list && list->size() != 1) throw std::runtime_error("one row expected");
    return {from_row, from_statement, from_query};
}

}  // namespace

TEST_F(RowReadingTest, EveryWayOfReadingGivesTheSameRecordOrError) {
    // An empty value leaves the column out: that is an error for parameters, but is_enabled and
    // position_y may be absent. Adding a case needs the full error text, since it is compared
    // exactly.
    struct Case {
        std::string column, value;
        std::string error;  // empty: read
    } cases[] = {
        {"", "", ""},
        {"id", "5", R"(error occurred while decoding column "id": expected TEXT, found INTEGER)"},
        {"parameters", "NULL", R"(error occurred while decoding column "parameters": expected TEXT, found NULL)"},
        {"category", "5", R"(error occurred while decoding column "category": expected TEXT or NULL, found INTEGER)"},
        {"category", "x'00'", R"(error occurred while decoding column "category": expected TEXT or NULL, found BLOB)"},
        {"position", "'7'", R"(error occurred while decoding column "position": expected INTEGER, found TEXT)"},
        {"repeat_count", "1.5",
         R"(error occurred while decoding column "repeat_count": expected INTEGER or NULL, found REAL)"},
        {"created_at", "NULL", R"(error occurred while decoding column "created_at": expected INTEGER, found NULL)"},
        {"parameters", "", "no column found for name: parameters"},
        {"category", "NULL", ""},
        {"repeat_count", "NULL", ""},
        {"description", "CAST(x'610062' AS TEXT)", ""},  // a NUL inside a text is kept
        {"position_x", "'left'", ""},                    // the tolerant columns
        {"is_enabled", "0", ""},
        {"is_enabled", "'no'", ""},
        {"is_enabled", "", ""},
        {"position_y", "", ""},
    };
    for (const auto& c : cases) {
        // Names the case in failure messages, which would otherwise all point to the same lines of
        // the loop.
        SCOPED_TRACE(c.column + " = " + c.value);
        auto r = read_all_ways(pool, action_select(c.column, c.value));
        if (!c.error.empty()) {
            // ASSERT rather than EXPECT, because error() must not be called on a result that holds
            // a record.
            ASSERT_FALSE(r.from_row);
            EXPECT_EQ(r.from_row.error(), c.error);
            ASSERT_FALSE(r.from_statement);
            EXPECT_EQ(r.from_statement.error(), c.error);
            ASSERT_FALSE(r.from_query);
            EXPECT_EQ(r.from_query.error(), c.error);
            continue;
        }
        ASSERT_TRUE(r.from_row) << r.from_row.error();
        ASSERT_TRUE(r.from_statement) << r.from_statement.error();
        ASSERT_TRUE(r.from_query) << r.from_query.error();
        // The materialised row serves as the reference. This shows only that the ways agree; the
        // next test checks the values themselves.
        EXPECT_EQ(*r.from_statement, *r.from_row);
        EXPECT_EQ(*r.from_query, *r.from_row);
    }
}

TEST_F(RowReadingTest, ReadsTheFieldsItWasGiven) {
    auto r = read_all_ways(pool, action_select("description", "CAST(x'610062' AS TEXT)"));
    ASSERT_TRUE(r.from_statement) << r.from_statement.error();
    const auto& a = *r.from_statement;
    EXPECT_EQ(a.id, "a1");
    EXPECT_EQ(a.macro_id, "m1");
    EXPECT_EQ(a.action_type, "left_click");
    EXPECT_EQ(a.category, "Souris");
    EXPECT_EQ(a.parameters, R"({"x":1})");
    // The bytes 61 00 62 are a, NUL, b. The length 3 has to be given, or the expected string would
    // end at the NUL and hold only a.
    EXPECT_EQ(a.description, std::string("a\0b", 3));
    EXPECT_EQ(a.repeat_count, 3);
    EXPECT_EQ(a.position, 7);
    EXPECT_EQ(a.position_x, 1.5);
    EXPECT_FALSE(a.position_y);
    EXPECT_TRUE(a.is_enabled);
    EXPECT_EQ(a.created_at, 600);
    EXPECT_EQ(a.updated_at, 700);

    // A text in is_enabled reads as enabled whatever it says; the integer 0 is what turns the
    // action off.
    auto tolerant = read_all_ways(pool, action_select("is_enabled", "'no'"));
    EXPECT_TRUE(tolerant.from_statement->is_enabled);
    auto off = read_all_ways(pool, action_select("is_enabled", "0"));
    EXPECT_FALSE(off.from_statement->is_enabled);
    // A text in position_x is read as no position, not as an error or as 0.
    auto text_x = read_all_ways(pool, action_select("position_x", "'left'"));
    EXPECT_FALSE(text_x.from_statement->position_x);
}
