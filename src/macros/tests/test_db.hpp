/*
 * Opens a fresh database in a temporary directory, brings its schema up to date and hands the pool
 * to the test. DbTest does this while the fixture is being built, so test bodies start with
 * migrated tables, and its count helpers go through scalar. The builders only fill structs and
 * write nothing to the database.
 */
#pragma once
// A migrated database file of its own for each test, and small record builders.

#include <gtest/gtest.h>

#include <string>

#include "macros/models.hpp"
#include "storage/database.hpp"
#include "storage/migrations.hpp"
#include "temp_dir.hpp"

namespace velto::macros::test {

// Turns either error text into an exception, since a member initializer has no other way to report
// failure.
inline storage::PoolHandle open_migrated(const std::filesystem::path& file) {
    auto pool = storage::Pool::open(file);
    if (!pool) throw std::runtime_error(pool.error());
    if (auto m = storage::run_migrations(**pool); !m) throw std::runtime_error(m.error());
    return *pool;
}

class DbTest : public ::testing::Test {
protected:
    // Must stay declared before pool: the file is created inside it, and reverse destruction drops
    // the fixture's pool handle first.
    velto::test::TempDir dir;
    storage::PoolHandle pool = open_migrated(dir / "velto.db");

    std::int64_t scalar(const std::string& sql, const std::vector<storage::Param>& params = {}) {
        auto row = pool->query_one(sql, params);
        // Two layers are checked: a failed query throws its own error, a query without rows throws
        // "no row".
        if (!row || !*row) throw std::runtime_error(row ? "no row" : row.error());
        auto v = (*row)->int64(std::size_t{0});
        if (!v) throw std::runtime_error(v.error());
        return *v;
    }
    std::int64_t count_actions(const std::string& macro_id) {
        return scalar("SELECT COUNT(*) FROM macro_actions WHERE macro_id = ?", {macro_id});
    }
    std::int64_t count_macros() { return scalar("SELECT COUNT(*) FROM macros"); }
};

inline models::Macro make_macro(std::string id, std::string name = "Macro", std::int64_t updated_at = 1000) {
    models::Macro m;
    m.id = std::move(id);
    m.name = std::move(name);
    m.created_at = 500;
    m.updated_at = updated_at;
    m.tags = "tag";
    m.icon_name = "KivoIcon";
    m.icon_color = "blue";
    m.execution_mode = "debounce";
    return m;
}

inline models::MacroAction make_action(std::string id, std::string macro_id, std::int64_t position,
                                       std::string type = "left_click") {
    models::MacroAction a;
    a.id = std::move(id);
    a.macro_id = std::move(macro_id);
    a.action_type = std::move(type);
    a.category = "Souris";
    a.parameters = R"({"x":10,"y":20})";
    a.position = position;
    a.created_at = 600;
    a.updated_at = 700;
    return a;
}

}  // namespace velto::macros::test
