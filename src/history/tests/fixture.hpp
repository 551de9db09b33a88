#pragma once
// A test context over a fresh application-data folder with its own database, the history
// and storage commands registered for calls by name, and helpers to write rows directly.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "command_context.hpp"
#include "dispatch/registry.hpp"
#include "history/commands.hpp"
#include "history/task_repository.hpp"
#include "storage/app_database.hpp"
#include "storage/commands.hpp"
#include "storage/database.hpp"
#include "temp_dir.hpp"

namespace velto::history::test_support {

class HistoryTest : public ::testing::Test {
protected:
    HistoryTest() {
        storage::register_storage_commands(commands);
        register_history_commands(commands);
    }

    storage::PoolHandle pool() {
        auto p = database.get_db_pool();
        EXPECT_TRUE(p) << p.error();
        return p ? *p : nullptr;
    }

    // Calls a command's body by name, as the dispatcher would.
    dispatch::Reply call(const std::string& name, const nlohmann::json& args = nlohmann::json::object()) {
        const dispatch::Entry* e = commands.find(name);
        EXPECT_NE(e, nullptr) << name;
        if (e == nullptr) return std::unexpected(nlohmann::ordered_json("no such command"));
        return e->call(args, context);
    }
    // The same, expecting success.
    nlohmann::ordered_json ok(const std::string& name, const nlohmann::json& args = nlohmann::json::object()) {
        auto r = call(name, args);
        EXPECT_TRUE(r) << name << ": " << r.error().dump();
        return r ? *r : nlohmann::ordered_json();
    }

    std::int64_t count(const std::string& table) {
        return *(*pool()->query_one("SELECT COUNT(*) FROM " + table))->int64(0);
    }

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

    velto::test::TempDir root;
    std::filesystem::path data_dir = root / "data" / "com.velto.app";
    velto::test::TestContext fixture{data_dir};
    AppDatabase& database = fixture.database;
    dispatch::CommandContext& context = fixture.context;
    dispatch::CommandSet commands;
};

}  // namespace velto::history::test_support
