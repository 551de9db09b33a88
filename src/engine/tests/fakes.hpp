#pragma once
// Stand-ins for what a run reaches through its context: arms that record each call and
// answer as scripted, a clock that records the pauses asked for, an event recorder.

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.hpp"

namespace velto::engine::test {

inline MacroAction make_action(std::string id, std::string type, nlohmann::json params = nlohmann::json::object(),
                               std::optional<std::uint32_t> repeat = std::nullopt, bool enabled = true) {
    MacroAction a;
    a.id = std::move(id);
    a.action_type = std::move(type);
    a.parameters = std::move(params);
    a.repeat_count = repeat;
    a.is_enabled = enabled;
    return a;
}

inline MacroAction click(std::string id, std::optional<std::uint32_t> repeat = std::nullopt,
                         nlohmann::json params = nlohmann::json::object()) {
    return make_action(std::move(id), "left_click", std::move(params), repeat);
}

inline MacroAction wait_ms(std::string id, std::uint64_t ms) {
    return make_action(std::move(id), "wait", {{"duration", ms}, {"unit", "ms"}});
}

struct Pause {
    bool cancellable;
    std::uint64_t ms;
    bool operator==(const Pause&) const = default;
};

// Returns at once; a cancellable sleep still answers a stop already asked for. `on_sleep`
// runs before a cancellable sleep answers, so a test can stop the run "during" it.
class RecordingPacing : public Pacing {
public:
    void pause(std::uint64_t ms) override { pauses.push_back({false, ms}); }
    bool sleep_unless_cancelled(const CancelToken& cancel, std::uint64_t ms) override {
        pauses.push_back({true, ms});
        if (on_sleep) on_sleep(ms);
        return !cancel.is_cancelled();
    }
    std::vector<Pause> pauses;
    std::function<void(std::uint64_t)> on_sleep;
};

struct Event {
    std::string name;
    nlohmann::ordered_json payload;
};

class EventLog {
public:
    EventSink sink() {
        return [this](std::string_view name, const nlohmann::ordered_json& payload) {
            events.push_back({std::string(name), payload});
        };
    }
    // "start A 0", "end A 0", "failed A: message" — the events in a form a test can compare.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& e : events) {
            if (e.name == kActionStartEvent || e.name == kActionEndEvent) {
                out.push_back(std::string(e.name == kActionStartEvent ? "start " : "end ") +
                              e.payload.at("actionId").get<std::string>() + " " +
                              std::to_string(e.payload.at("actionIndex").get<std::int64_t>()));
            } else if (e.name == kNodeFailedEvent) {
                out.push_back("failed " + e.payload.at("nodeId").get<std::string>());
            } else {
                out.push_back(e.name);
            }
        }
        return out;
    }
    std::vector<Event> events;
};

// Every arm that needs the operating system, answered by one recording body: each call is
// logged as its action id, and answers what `script` says for that id (success when unset).
class FakeArms {
public:
    using Script = std::function<ActionResult(const MacroAction&, RunContext&)>;

    FakeArms() {
        for (Arm arm : {Arm::Mouse, Arm::Movement, Arm::Keyboard, Arm::Text, Arm::Screenshot, Arm::Command, Arm::Settings,
                        Arm::WindowActions, Arm::Navigation, Arm::ApplicationLaunch, Arm::Notification, Arm::Sound,
                        Arm::ConditionalClick}) {
            catalogue.attach(arm, [this](const MacroAction& a, RunContext& ctx) -> ActionResult {
                calls.push_back(a.id);
                repeat_counts_seen.push_back(a.repeat_count);
                if (auto it = script.find(a.id); it != script.end()) return it->second(a, ctx);
                return core::CommandResponse::make_success(core::ActionType::MouseClick, "done " + a.id);
            });
        }
    }

    Catalogue catalogue;
    std::vector<std::string> calls;
    std::vector<std::optional<std::uint32_t>> repeat_counts_seen;
    std::map<std::string, Script> script;
};

inline ActionResult fails_with(std::string details) {
    return std::unexpected(core::AppError::input_init(std::move(details)));
}

// A run's whole world: arms, clock, events, an optional cancel flag and stored macros.
struct World {
    FakeArms arms;
    RecordingPacing pacing;
    EventLog log;
    core::CancelFlag flag = std::make_shared<std::atomic<bool>>(false);
    std::map<std::string, macros::models::MacroWithActions> macros;
    std::vector<std::string> loads;

    RunContext context(bool cancellable = true, bool with_events = true, bool with_loader = true) {
        RunContext ctx{arms.catalogue};
        if (cancellable) ctx.cancel = CancelToken(flag);
        if (with_events) ctx.events = log.sink();
        if (with_loader) {
            ctx.load_macro =
                [this](const std::string& id) -> std::expected<macros::models::MacroWithActions, core::CommandError> {
                loads.push_back(id);
                auto it = macros.find(id);
                if (it == macros.end()) return std::unexpected(core::CommandError::from_text("Macro not found"));
                return it->second;
            };
        }
        ctx.pacing = &pacing;
        return ctx;
    }

    // A stored list macro whose rows are the given actions (enabled, in order).
    void store(const std::string& id, const std::string& name, const std::vector<MacroAction>& actions) {
        macros::models::MacroWithActions m;
        m.macro_info.id = id;
        m.macro_info.name = name;
        std::int64_t position = 0;
        for (const auto& a : actions) {
            macros::models::MacroAction row;
            row.id = a.id;
            row.macro_id = id;
            row.action_type = a.action_type;
            row.parameters = a.parameters.dump();
            if (a.repeat_count) row.repeat_count = *a.repeat_count;
            row.position = position++;
            row.is_enabled = a.is_enabled;
            m.actions.push_back(row);
        }
        macros[id] = m;
    }

    void stop() { flag->store(true); }
};

inline MacroAction call(std::string id, std::string target) {
    return make_action(std::move(id), "run_macro", {{"macroId", std::move(target)}});
}

}  // namespace velto::engine::test
