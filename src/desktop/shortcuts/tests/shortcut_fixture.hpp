#pragma once
// The shortcut commands and the hot-key handler over a test context: the fake application,
// the fake platform (its hot keys replaceable), a database in a temporary folder with stored
// macros made of waits, and waiting for events with a deadline.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "command_context.hpp"
#include "core/logging.hpp"
#include "desktop/shortcuts/commands.hpp"
#include "desktop/shortcuts/handler.hpp"
#include "dispatch/registry.hpp"
#include "engine/program_run.hpp"
#include "macros/repository.hpp"
#include "temp_dir.hpp"

namespace velto::desktop::shortcuts::test {

using namespace std::chrono_literals;

// Polls `condition` until it holds or the deadline passes; answers whether it held.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return condition();
}

class ShortcutFixture : public ::testing::Test {
protected:
    ShortcutFixture() { register_shortcut_commands(commands); }

    ~ShortcutFixture() override {
        // Runs and watches started by a test end before what they use goes.
        for (const auto& info : ctx.executions.list()) ctx.executions.stop(info.execution_id);
        eventually([&] { return ctx.executions.list().empty() && (!handler || !handler->busy()); });
        eventually([&] { return runs_in_flight() == 0; });
    }

    dispatch::Reply call(std::string_view name, nlohmann::json args = nlohmann::json::object()) {
        const dispatch::Entry* entry = commands.find(name);
        EXPECT_NE(entry, nullptr) << name;
        return entry->call(args, ctx.context);
    }

    // A stored macro of one wait; a long wait keeps it running until stopped.
    void store_macro(const std::string& id, const std::string& name, int wait_ms) {
        macros::models::Macro m;
        m.id = id;
        m.name = name;
        m.icon_name = "KivoIcon";
        m.icon_color = "blue";
        m.execution_mode = "debounce";
        macros::models::MacroAction row;
        row.id = id + "-wait";
        row.macro_id = id;
        row.action_type = "wait";
        row.parameters = nlohmann::json{{"duration", wait_ms}, {"unit", "ms"}}.dump();
        row.position = 0;
        row.is_enabled = true;
        auto saved = macros::repository::save_macro_with_actions(ctx.database, m, {row});
        ASSERT_TRUE(saved) << saved.error().message;
    }

    void make_handler() {
        OverlayToggle overlay;
        overlay.post_to_ui = [this](std::function<void()> job) -> std::expected<void, std::string> {
            job();
            return {};
        };
        overlay.toggle = [this]() -> std::expected<bool, std::string> {
            overlay_visible = !overlay_visible;
            ++overlay_toggles;
            return overlay_visible.load();
        };
        handler = std::make_unique<HotKeyHandler>(
            engine::RunServices{ctx.app, ctx.executions, ctx.catalogue, &ctx.platform.platform, ctx.database}, ctx.shortcuts,
            *ctx.platform.platform.hotkeys, overlay);
    }

    // Events of one name sent to every view so far.
    std::vector<nlohmann::ordered_json> events(std::string_view name) const {
        std::vector<nlohmann::ordered_json> out;
        for (const auto& e : ctx.app.events())
            if (e.event == name) out.push_back(e.payload);
        return out;
    }
    std::size_t count(std::string_view name) const { return events(name).size(); }
    std::size_t runs_in_flight() const {
        return count("macro-execution-started") - count("macro-execution-completed") - count("macro-execution-stopped") -
               count("macro-execution-failed");
    }

    velto::test::TempDir dir;
    velto::test::TestContext ctx{dir.path() / "data"};
    dispatch::CommandSet commands;
    std::unique_ptr<HotKeyHandler> handler;
    std::atomic<bool> overlay_visible{false};
    std::atomic<int> overlay_toggles{0};
};

}  // namespace velto::desktop::shortcuts::test
