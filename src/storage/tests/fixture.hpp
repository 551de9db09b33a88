#pragma once
// A FakeApp over a fresh application-data folder, with the process-wide pool reset
// around each test and the storage commands registered for calls by name.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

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
        // The storage bodies use only the application handle of the context.
        alignas(std::max_align_t) static unsigned char unused[64];
        dispatch::CommandContext ctx{app, *reinterpret_cast<ExecutionManager*>(unused),
                                     *reinterpret_cast<PendingDesktopLaunch*>(unused),
                                     *reinterpret_cast<NativeShortcutManager*>(unused),
                                     *reinterpret_cast<PendingUpdate*>(unused)};
        return e->body(args, ctx);
    }

    velto::test::TempDir root;
    std::filesystem::path data_dir = root / "data" / "com.velto.app";
    velto::test::FakeApp app{data_dir};
    dispatch::Registry registry;
};

}  // namespace velto::storage::test_support
