#pragma once
// Runs as command bodies start them, over fakes: the fake application and platform, scripted
// arms, a clock that returns at once, run threads a test can make fail or wait for, and a
// database of its own in a temporary folder.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <variant>

#include "command_context.hpp"
#include "core/thread.hpp"
#include "engine/engine.hpp"
#include "fakes.hpp"
#include "history/task_repository.hpp"
#include "macros/repository.hpp"
#include "temp_dir.hpp"

namespace velto::engine::test {

// Real run threads, except that a test can refuse to start them, make the joined body throw
// after it ran (or the waiting itself throw), and wait for the detached ones.
class TestThreads : public RunThreads {
public:
    ~TestThreads() override { join_all(); }

    std::expected<void, RunThreadFailure> run_and_join(std::function<void()> body) override {
        if (refuse) return std::unexpected(RunThreadFailure{RunThreadFailure::Kind::NotStarted, kRefusal});
        if (throw_before) throw std::runtime_error("the pool broke");
        if (!throw_after) return RunThreads::run_and_join(std::move(body));
        return RunThreads::run_and_join([body = std::move(body)] {
            body();
            throw std::runtime_error("the run thread broke");
        });
    }

    std::expected<void, std::string> start_detached(std::function<void()> body) override {
        if (refuse) return std::unexpected(std::string(kRefusal));
        core::ThreadOptions options;
        options.stack_size = kRunThreadStackBytes;
        auto thread = core::Thread::start(options, std::move(body));
        if (!thread) return std::unexpected(thread.error());
        std::lock_guard lock(mutex_);
        detached_.push_back(std::move(*thread));
        return {};
    }

    void join_all() {
        std::vector<core::Thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(detached_);
        }
        for (auto& t : threads) t.join();
    }

    static constexpr const char* kRefusal = "unable to create thread with a 16 MiB stack: Resource temporarily unavailable";
    bool refuse = false;
    bool throw_after = false;
    bool throw_before = false;  // the waiting side itself fails

private:
    std::mutex mutex_;
    std::vector<core::Thread> detached_;
};

// One stored history row, as the tests compare it.
struct HistoryRow {
    std::int64_t id;
    std::string task_id, task_name, macro_file_path, macro_name;
    std::int64_t timestamp;
    bool success;
    std::int64_t execution_count;
    std::optional<std::string> error_message, failed_action_id;
    std::optional<std::int64_t> failed_action_index;
    std::optional<std::string> error_category;
    std::optional<std::int64_t> successful_action_count;
};

struct StepRow {
    std::int64_t execution_id, step_index;
    std::string node_id;
    std::optional<std::string> edge_id;
    std::string status;
    std::optional<std::string> error_message;
    std::int64_t timestamp;
};

class RunsTest : public ::testing::Test {
protected:
    RunsTest() {
        pacing.on_sleep = [this](std::uint64_t ms) {
            if (on_sleep) on_sleep(ms);
        };
    }

    RunServices services() {
        RunServices s{fixture.app, fixture.executions, arms.catalogue, &fixture.platform.platform, fixture.database};
        s.run_stored_graph = stored_graph;
        s.threads = &threads;
        s.pacing = &pacing;
        return s;
    }

    // A command context whose catalogue holds the scripted arms.
    dispatch::CommandContext& context() { return context_; }

    // Stores a macro with its rows, in the given order.
    void store(const std::string& id, const std::string& name, const std::vector<MacroAction>& actions,
               std::optional<std::string> graph_json = std::nullopt, std::vector<std::int64_t> repeat_overrides = {}) {
        macros::models::Macro m;
        m.id = id;
        m.name = name;
        m.icon_name = "KivoIcon";
        m.icon_color = "blue";
        m.execution_mode = "debounce";
        m.graph_json = std::move(graph_json);
        std::vector<macros::models::MacroAction> rows;
        std::int64_t position = 0;
        for (const auto& a : actions) {
            macros::models::MacroAction row;
            row.id = a.id;
            row.macro_id = id;
            row.action_type = a.action_type;
            row.parameters = a.parameters.dump();
            if (a.repeat_count) row.repeat_count = *a.repeat_count;
            if (static_cast<std::size_t>(position) < repeat_overrides.size()) row.repeat_count = repeat_overrides[position];
            row.position = position++;
            row.is_enabled = a.is_enabled;
            rows.push_back(row);
        }
        auto saved = macros::repository::save_macro_with_actions(fixture.database, m, rows);
        ASSERT_TRUE(saved) << saved.error().message;
    }

    std::vector<HistoryRow> history() {
        std::vector<HistoryRow> out;
        auto pool = fixture.database.get_db_pool();
        EXPECT_TRUE(pool);
        auto rows = (*pool)->query("SELECT * FROM execution_history ORDER BY id");
        EXPECT_TRUE(rows) << rows.error();
        for (const auto& r : *rows) {
            out.push_back({*r.int64("id"), *r.text("task_id"), *r.text("task_name"), *r.text("macro_file_path"),
                           *r.text("macro_name"), *r.int64("timestamp"), *r.boolean("success"), *r.int64("execution_count"),
                           *r.opt_text("error_message"), *r.opt_text("failed_action_id"),
                           *r.opt_int64("failed_action_index"), *r.opt_text("error_category"),
                           *r.opt_int64("successful_action_count")});
        }
        return out;
    }

    std::vector<StepRow> steps() {
        std::vector<StepRow> out;
        auto pool = fixture.database.get_db_pool();
        auto rows = (*pool)->query("SELECT * FROM execution_steps ORDER BY id");
        EXPECT_TRUE(rows) << rows.error();
        for (const auto& r : *rows) {
            out.push_back({*r.int64("execution_id"), *r.int64("step_index"), *r.text("node_id"), *r.opt_text("edge_id"),
                           *r.text("status"), *r.opt_text("error_message"), *r.int64("timestamp")});
        }
        return out;
    }

    // The names of the events sent to every view, other than those of single actions.
    // `from`: the number of events sent before the part a test looks at.
    std::vector<std::string> run_events(std::size_t from = 0) const {
        std::vector<std::string> out;
        const auto events = fixture.app.events();
        for (std::size_t i = from; i < events.size(); ++i)
            if (events[i].event != kActionStartEvent && events[i].event != kActionEndEvent &&
                events[i].event != kNodeFailedEvent)
                out.push_back(events[i].event);
        return out;
    }

    std::optional<velto::test::EmittedEvent> event(std::string_view name, std::size_t from = 0) const {
        const auto events = fixture.app.events();
        for (std::size_t i = from; i < events.size(); ++i)
            if (events[i].event == name) return events[i];
        return std::nullopt;
    }

    // Waits, up to a generous deadline, for an event to have been sent.
    bool wait_for_event(std::string_view name) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (event(name)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Stops whatever run is registered, as the stop command does.
    void stop_registered() {
        for (const auto& info : fixture.executions.list()) fixture.executions.stop(info.execution_id);
    }

    static std::vector<std::string> keys(const nlohmann::ordered_json& object) {
        std::vector<std::string> out;
        for (const auto& [k, v] : object.items()) out.push_back(k);
        return out;
    }

    velto::test::TempDir dir;
    velto::test::TestContext fixture{dir.path() / "data"};
    FakeArms arms;
    RecordingPacing pacing;
    std::function<void(std::uint64_t)> on_sleep;
    StoredGraphRunner stored_graph;
    // Declared after what the runs use, so that its threads are joined first.
    TestThreads threads;

private:
    dispatch::CommandContext context_{fixture.app,       fixture.executions,     fixture.pending_launch,
                                      fixture.shortcuts, fixture.pending_update, fixture.platform.platform,
                                      arms.catalogue,    fixture.database};
};

}  // namespace velto::engine::test
