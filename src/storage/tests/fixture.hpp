#pragma once
// A FakeApp over a fresh application-data folder, with the process-wide pool reset
// around each test and the storage commands registered for calls by name.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/executions.hpp"
#include "core/managed_state.hpp"
#include "dispatch/placeholders.hpp"
#include "dispatch/registry.hpp"
#include "fake_app.hpp"
#include "storage/commands.hpp"
#include "storage/database.hpp"
#include "storage/testing.hpp"
#include "temp_dir.hpp"

namespace velto::storage::test_support {

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::reset_db_pool();
        dispatch::register_placeholder_commands(registry);
        register_storage_commands(registry);
    }
    void TearDown() override { testing::reset_db_pool(); }

    PoolHandle pool() {
        auto p = get_db_pool(app);
        EXPECT_TRUE(p) << p.error();
        return p ? *p : nullptr;
    }

    // Calls a command's body by name, as the dispatcher would.
    dispatch::Reply call(const std::string& name, const nlohmann::json& args = nlohmann::json::object()) {
        const dispatch::Entry* e = registry.find(name);
        EXPECT_NE(e, nullptr) << name;
        if (e == nullptr) return std::unexpected(nlohmann::ordered_json("no such command"));
        return e->body(args, context);
    }

    velto::test::TempDir root;
    std::filesystem::path data_dir = root / "data" / "com.velto.app";
    velto::test::FakeApp app{data_dir};
    dispatch::Registry registry;
    ExecutionManager executions;
    PendingDesktopLaunch pending_launch;
    NativeShortcutManager shortcuts;
    PendingUpdate pending_update;
    dispatch::CommandContext context{app, executions, pending_launch, shortcuts, pending_update};
};

}  // namespace velto::storage::test_support
