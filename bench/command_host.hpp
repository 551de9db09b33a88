#pragma once
// What a command body's context refers to, for benchmarks that time commands without a
// shell: an application that swallows events, fresh managed objects, a platform the
// benchmark fills with the back ends it times, the engine's bare catalogue and a database
// (opened on first use). Link velto_storage and velto_engine.

#include "bench_support.hpp"
#include "core/executions.hpp"
#include "core/managed_state.hpp"
#include "dispatch/context.hpp"
#include "engine/catalogue.hpp"
#include "platform/platform.hpp"
#include "storage/app_database.hpp"

namespace velto::bench {

struct CommandHost {
    NullApp app;
    core::ExecutionManager executions;
    core::PendingDesktopLaunch launch;
    core::NativeShortcutManager shortcuts;
    core::PendingUpdate update;
    platform::Platform platform;
    engine::Catalogue catalogue;
    storage::AppDatabase database{app};

    dispatch::CommandContext context() {
        return {app, executions, launch, shortcuts, update, platform, catalogue, database};
    }
};

}  // namespace velto::bench
