#pragma once
// The desktop navigation gestures of the macros: the run dialog, the desktop toggle (show
// the desktop, or bring the windows back) and window switching with Alt+Tab. Results and
// failures are in French, as the macro editor shows them.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/json_read.hpp"
#include "platform/input.hpp"
#include "platform/windows.hpp"
#include "system/windows/parameters.hpp"
#include "system/windows/window_actions.hpp"

namespace velto::system::navigation {

struct SystemNavigationParameters {
    std::string navigation_type;           // "runMenu", "showDesktop" or "switchWindow"
    std::optional<std::string> direction;  // "previous" walks backwards; absent: "next"
    std::optional<std::uint32_t> count;    // Tab presses; absent: 1

    bool operator==(const SystemNavigationParameters&) const = default;
};

// An object of the snake_case keys or an array of the 3 values; the JSON reader's error.
std::expected<SystemNavigationParameters, std::string> read_system_navigation_parameters(const nlohmann::json& value);
std::string debug_text(const SystemNavigationParameters& p);

using SystemNavigationResult = windows::SystemActionResult;
using NavigationOutcome = windows::WindowOutcome;
using windows::Timing;

struct NavigationHands {
    platform::Windows* windows = nullptr;    // the desktop toggle; null: not available
    platform::Keyboard* keyboard = nullptr;  // window switching; null: not available
    Timing timing;
};

// This desktop has no run dialog to open: always "Impossible d'ouvrir le menu Exécuter".
NavigationOutcome execute_run_menu();
// Through the window manager's show-desktop mode; "Impossible d'afficher le bureau" without one.
NavigationOutcome execute_show_desktop(const NavigationHands& hands);
// Alt(+Shift)+Tab `count` times with the fixed pauses; never fails.
NavigationOutcome execute_switch_window(const std::string& direction, std::uint32_t count, const NavigationHands& hands);

// Writes the trace line of the record, then runs the gesture it names ("Unknown
// navigation type" for any other).
NavigationOutcome run_system_navigation(const SystemNavigationParameters& p, const NavigationHands& hands);

}  // namespace velto::system::navigation

namespace velto::core::json_read {
template <>
struct Reader<system::navigation::SystemNavigationParameters> {
    static Read<system::navigation::SystemNavigationParameters> read(const nlohmann::json& v) {
        return system::navigation::read_system_navigation_parameters(v);
    }
};
}  // namespace velto::core::json_read
