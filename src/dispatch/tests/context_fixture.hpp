/*
 * Brings up every object a CommandContext is built from, so a test can hand `context` to command
 * bodies.
 */
#pragma once
// A CommandContext over the fake application and fresh managed objects.
#include "core/executions.hpp"
#include "core/managed_state.hpp"
#include "dispatch/registry.hpp"
#include "fake_app.hpp"

namespace velto::dispatch::test {

struct ContextFixture {
    explicit ContextFixture(std::optional<std::filesystem::path> data_dir = std::nullopt,
                            std::optional<DesktopMacroLaunch> launch = std::nullopt)
        : app(std::move(data_dir)), pending_launch(std::move(launch)) {}

    velto::test::FakeApp app;
    ExecutionManager executions;
    PendingDesktopLaunch pending_launch;
    NativeShortcutManager shortcuts;
    PendingUpdate pending_update;
    // Declared last because members are constructed in declaration order: the five objects passed
    // here must already exist.
    CommandContext context{app, executions, pending_launch, shortcuts, pending_update};
};

}  // namespace velto::dispatch::test
