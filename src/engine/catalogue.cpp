/*
 * Resolves an action's type text to an arm and runs the function stored for that arm. The fixed
 * table gives the accepted spellings, the fault text and the ownership of each arm, while a
 * Catalogue object holds its own bodies, addressed by the arm's number. Bodies are attached first;
 * dispatch then looks up the type, picks the body and turns an exception from it into an error
 * value, so a throwing arm does not unwind into the run.
 */
#include "engine/catalogue.hpp"

#include <stdexcept>
#include <string>

#include "core/panic.hpp"
#include "engine/context.hpp"
#include "engine/delay_arm.hpp"

namespace velto::engine {
namespace {

using namespace std::string_view_literals;

// The table keeps spans into these arrays rather than copies, so they must live as long as it
// does; at namespace scope they do.
constexpr std::array kMouse = {"left_click"sv, "right_click"sv, "middle_click"sv, "double_click"sv, "scroll"sv};
constexpr std::array kMovement = {"drag_drop"sv, "move_mouse"sv};
constexpr std::array kKeyboard = {"key_category"sv};
constexpr std::array kText = {"text_category"sv};
constexpr std::array kScreenshot = {"screenshot_category"sv};
constexpr std::array kCommand = {"commands_category"sv};
constexpr std::array kSettings = {"settings_category"sv};
constexpr std::array kWindowActions = {"window_actions_category"sv};
constexpr std::array kNavigation = {"system_navigation_category"sv};
// The page's "open-app" editor stores "open_app": the same launch as "launch_app".
constexpr std::array kLaunch = {"launch-app"sv,         "launch_app"sv, "application-launch"sv,
                                "application_launch"sv, "open-app"sv,   "open_app"sv};
constexpr std::array kNotification = {"notification"sv, "notification_category"sv, "show-message"sv, "show_message"sv};
constexpr std::array kSound = {"play_sound_category"sv, "play-sound-category"sv};
constexpr std::array kDelay = {"wait"sv, "delay"sv};
constexpr std::array kConditionalClick = {"conditional_click"sv};
constexpr std::array kMacroReference = {"execute_macro"sv, "run_macro"sv, "run-macro"sv};

// In the order of the Arm values.
const std::array<ArmInfo, kArmCount> kTable = {{
    {Arm::Mouse, "mouse", kMouse, "Failed to execute mouse action: ", false},
    {Arm::Movement, "movement", kMovement, "Failed to execute movement action: ", false},
    {Arm::Keyboard, "keyboard", kKeyboard, "Failed to execute keyboard action: ", false},
    {Arm::Text, "text", kText, "Failed to execute text action: ", false},
    {Arm::Screenshot, "screenshot", kScreenshot, "Failed to execute screenshot: ", false},
    {Arm::Command, "command", kCommand, "Failed to execute command: ", false},
    {Arm::Settings, "settings", kSettings, "Failed to execute settings: ", false},
    {Arm::WindowActions, "window actions", kWindowActions, "System action failed: ", false},
    {Arm::Navigation, "navigation", kNavigation, "System navigation failed: ", false},
    {Arm::ApplicationLaunch, "application launch", kLaunch, "Application launch failed: ", false},
    {Arm::Notification, "notification", kNotification, "Notification execution failed: ", false},
    {Arm::Sound, "sound", kSound, "Sound execution failed: ", false},
    {Arm::Delay, "delay", kDelay, "Failed to execute delay: ", true},
    {Arm::ConditionalClick, "conditional click", kConditionalClick, "Failed to execute conditional click: ", false},
    {Arm::MacroReference, "macro reference", kMacroReference, "Failed to execute referenced macro: ", true},
}};

// Arm numbers start at 0 and index both the table and the bodies: Delay is 12, so its row and its
// body sit at position 12. A value added in the middle of the enum needs its row put in at the
// same place.
std::size_t slot(Arm arm) { return static_cast<std::size_t>(arm); }

}  // namespace

std::span<const ArmInfo> arm_table() { return kTable; }

// The pointer leads into the static table, so it stays valid after the call and must not be freed.
const ArmInfo* find_arm(std::string_view action_type) {
    for (const auto& info : kTable)
        for (auto t : info.types)
            if (t == action_type) return &info;
    return nullptr;
}

const ArmInfo& arm_info(Arm arm) { return kTable[slot(arm)]; }

// MacroReference, though owned by the engine too, gets no body, so has_body answers false for it.
Catalogue::Catalogue() { bodies_[slot(Arm::Delay)] = delay_arm; }

void Catalogue::attach(Arm arm, ArmBody body) {
    if (arm_info(arm).engine_owned)
        throw std::logic_error("the " + std::string(arm_info(arm).name) + " arm belongs to the engine");
    bodies_[slot(arm)] = std::move(body);
}

bool Catalogue::has_body(Arm arm) const { return static_cast<bool>(bodies_[slot(arm)]); }

ActionResult Catalogue::dispatch(const MacroAction& action, RunContext& context) const {
    // A refusal is answered before the type is looked up, so its own error wins even when the type
    // is unknown as well.
    if (action.refusal) return std::unexpected(*action.refusal);
    const ArmInfo* info = find_arm(action.action_type);
    if (info == nullptr || info->arm == Arm::MacroReference)
        return std::unexpected(core::AppError::input_init("Unsupported action type: " + action.action_type));
    const ArmBody& body = bodies_[slot(info->arm)];
    if (!body) return std::unexpected(core::AppError::input_init(action.action_type + " is not available yet"));
    try {
        return body(action, context);
    } catch (...) {
        std::string message;
        // Reporting may throw in its turn; this inner try keeps that from escaping dispatch and
        // still leaves a message to append to the fault text.
        try {
            message = core::diagnostics::report_panic(std::current_exception());
        } catch (...) {
            message = "unknown panic";
        }
        return std::unexpected(core::AppError::input_init(std::string(info->fault_text) + message));
    }
}

}  // namespace velto::engine
