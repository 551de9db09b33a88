#pragma once
// A CommandContext over fakes: the fake application (over a temporary application-data
// folder, or none), fresh managed objects, the fake platform, the engine's bare catalogue and a database of its own in
// that folder, opened on first use. Link velto_storage, velto_engine and velto_platform_fake.

#include <filesystem>
#include <optional>

#include "core/executions.hpp"
#include "core/managed_state.hpp"
#include "dispatch/registry.hpp"
#include "engine/catalogue.hpp"
#include "fake_app.hpp"
#include "platform/fake/fake_platform.hpp"
#include "storage/app_database.hpp"

namespace velto::test {

struct TestContext {
    explicit TestContext(std::optional<std::filesystem::path> data_dir = std::nullopt,
                         std::optional<core::DesktopMacroLaunch> launch = std::nullopt)
        : app(std::move(data_dir)), pending_launch(std::move(launch)) {}
    TestContext(const TestContext&) = delete;
    TestContext& operator=(const TestContext&) = delete;

    FakeApp app;
    core::ExecutionManager executions;
    core::PendingDesktopLaunch pending_launch;
    core::NativeShortcutManager shortcuts;
    core::PendingUpdate pending_update;
    platform::fake::FakePlatform platform;
    engine::Catalogue catalogue;
    storage::AppDatabase database{app};
    dispatch::CommandContext context{app,       executions, pending_launch, shortcuts, pending_update, platform.platform,
                                     catalogue, database};
};

}  // namespace velto::test
