#pragma once
// The storage fixture (a fresh application-data folder with its own database, commands
// called by name) with the history commands registered too, and helpers to write rows
// directly.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "history/commands.hpp"
#include "history/task_repository.hpp"
#include "storage/tests/fixture.hpp"

namespace velto::history::test_support {

class HistoryTest : public storage::test_support::StorageTest {
protected:
    HistoryTest() { register_history_commands(commands); }

    // A command called by name, expecting success.
    nlohmann::ordered_json ok(const std::string& name, const nlohmann::json& args = nlohmann::json::object()) {
        auto r = call(name, args);
        EXPECT_TRUE(r) << name << ": " << r.error().dump();
        return r ? *r : nlohmann::ordered_json();
    }

    std::int64_t count(const std::string& table) { return *(*pool()->query_one("SELECT COUNT(*) FROM " + table))->int64(0); }

    // One history row written directly.
    std::int64_t run(const std::string& macro, std::int64_t timestamp, bool success = true,
                     std::optional<std::string> category = std::nullopt, const std::string& path = "m") {
        NewExecutionHistory row;
        row.task_id = "t";
        row.task_name = "T";
        row.macro_file_path = path;
        row.macro_name = macro;
        row.timestamp = timestamp;
        row.success = success;
        row.error_category = std::move(category);
        auto id = save_execution_history_with_pool(*pool(), row);
        EXPECT_TRUE(id) << id.error();
        return id ? *id : -1;
    }
};

}  // namespace velto::history::test_support
