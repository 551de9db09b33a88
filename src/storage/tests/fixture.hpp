#pragma once
// A test context over a fresh application-data folder, with its own database, and the
// storage commands registered for calls by name.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "command_context.hpp"
#include "dispatch/registry.hpp"
#include "storage/app_database.hpp"
#include "storage/commands.hpp"
#include "storage/database.hpp"
#include "temp_dir.hpp"

namespace velto::storage::test_support {

class StorageTest : public ::testing::Test {
protected:
    StorageTest() { register_storage_commands(commands); }

    PoolHandle pool() {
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

    velto::test::TempDir root;
    std::filesystem::path data_dir = root / "data" / "com.velto.app";
    velto::test::TestContext fixture{data_dir};
    velto::test::FakeApp& app = fixture.app;
    AppDatabase& database = fixture.database;
    dispatch::CommandContext& context = fixture.context;
    dispatch::CommandSet commands;
};

}  // namespace velto::storage::test_support
