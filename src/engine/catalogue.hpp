#pragma once
// The one table of action types: each type the engine accepts, the arm that performs it
// and the text a failing arm reports. Each family of actions attaches its arm's body to
// the program's catalogue; an arm without one fails cleanly, naming the type.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string_view>
#include <utility>

#include "core/command_response.hpp"
#include "core/error.hpp"
#include "engine/action.hpp"

namespace velto::engine {

struct RunContext;
struct RunServices;

// Puts the graph family's runners into a run's services (RunServices::run_stored_graph and
// run_nested_graph).
using GraphRunnerFactory = std::function<void(RunServices& services)>;

// One execution of one action: the arm's response (whatever its own success flag: an
// image not found still lets the run go on), or its error.
using ActionResult = std::expected<core::CommandResponse, core::AppError>;
using ArmBody = std::function<ActionResult(const MacroAction& action, RunContext& context)>;

enum class Arm : std::uint8_t {
    Mouse,
    Movement,
    Keyboard,
    Text,
    Screenshot,
    Command,
    Settings,
    WindowActions,
    Navigation,
    ApplicationLaunch,
    Notification,
    Sound,
    Delay,  // the engine's own
    ConditionalClick,
    MacroReference,  // the engine's own; the runs hand these to the nested call, never to dispatch
};
inline constexpr std::size_t kArmCount = 15;

struct ArmInfo {
    Arm arm;
    std::string_view name;
    std::span<const std::string_view> types;  // exact, case-sensitive
    // Put before the fault's message when the body throws.
    std::string_view fault_text;
    bool engine_owned;
};

std::span<const ArmInfo> arm_table();
// The arm of an action type, or null for a type outside the table (the empty one included).
const ArmInfo* find_arm(std::string_view action_type);
const ArmInfo& arm_info(Arm arm);

class Catalogue {
public:
    // The engine's own arms attached, every other arm without a body.
    Catalogue();

    // Gives an arm its body, replacing an earlier one. The engine's own arms are not
    // replaceable: std::logic_error.
    void attach(Arm arm, ArmBody body);
    bool has_body(Arm arm) const;

    // Executes one action once. An action with a refusal answers it; a type outside the
    // table, and a macro reference, answer System InputInit "Unsupported action type:
    // {type}"; an arm without a body "{type} is not available yet". A body that throws is
    // reported to the panic hook and answers InputInit with the arm's fault text.
    ActionResult dispatch(const MacroAction& action, RunContext& context) const;

    // How the program's runs hand over a graph macro, run by id or called from a list: the
    // graph family installs its runners once, when the program is put together. Until then
    // the factory is empty, and a graph macro run by id ends with graph_runs_unavailable.
    void install_graph_runners(GraphRunnerFactory factory) { graph_runners_ = std::move(factory); }
    const GraphRunnerFactory& graph_runners() const { return graph_runners_; }

private:
    std::array<ArmBody, kArmCount> bodies_;
    GraphRunnerFactory graph_runners_;
};

}  // namespace velto::engine
