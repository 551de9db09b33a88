/*
 * Reads the navigation record from JSON and runs the gesture it names, reporting progress on
 * standard output. run_system_navigation matches the type by its exact text and fills in the
 * defaults; the desktop toggle then goes to the window backend and window switching to the
 * keyboard backend, both borrowed through NavigationHands. Key failures are logged without ending
 * the sequence, so the releases at its end are still attempted.
 */
#include "system/navigation/navigation.hpp"

#include <X11/keysym.h>
#include <fmt/format.h>

#include <cstdio>

#include "core/logging.hpp"

namespace velto::system::navigation {

namespace {

// The newline goes out in the same write as the text, and the flush makes the line appear at once
// even when standard output is a pipe.
void console(const std::string& text) {
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// The keys' own failures do not stop the gesture; they are logged.
void key(platform::Keyboard* keyboard, platform::KeySym sym, bool down) {
    // execute_switch_window has already logged the missing keyboard once, so the single keys stay
    // silent.
    if (keyboard == nullptr) return;
    auto sent = down ? keyboard->press(sym) : keyboard->release(sym);
    if (!sent) core::Logger::log(core::LogCategory::Error, fmt::format("Window switching key {:#x}: {}", sym, sent.error()));
}

}  // namespace

std::expected<SystemNavigationParameters, std::string> read_system_navigation_parameters(const nlohmann::json& value) {
    SystemNavigationParameters p;
    // The 3 is the number of fields, which the array form must match. The reads below follow the
    // order of that array: type, direction, count.
    core::json_read::FieldCursor c(value, "SystemNavigationParameters", 3);
    c.required("navigation_type", p.navigation_type);
    c.optional("direction", p.direction);
    c.optional("count", p.count);
    c.finish();
    if (c.failed()) return std::unexpected(c.error());
    return p;
}

std::string debug_text(const SystemNavigationParameters& p) {
    return fmt::format("SystemNavigationParameters {{ navigation_type: {}, direction: {}, count: {} }}",
                       windows::debug_quoted(p.navigation_type), windows::debug_optional(p.direction),
                       p.count ? fmt::format("Some({})", *p.count) : std::string("None"));
}

NavigationOutcome execute_run_menu() {
    console("🏃 Open Run menu");
    return std::unexpected(std::string("Impossible d'ouvrir le menu Exécuter"));
}

NavigationOutcome execute_show_desktop(const NavigationHands& hands) {
    console("🖥️ Show desktop via system API");
    if (hands.windows != nullptr) {
        // The backend's reason goes to the log only; the caller gets the fixed French text below.
        if (auto toggled = hands.windows->toggle_showing_desktop()) {
            console("✅ Bureau basculé via API système");
            return SystemNavigationResult{true, "Bureau affiché/masqué", "System API"};
        } else {
            core::Logger::log(core::LogCategory::Error, "The desktop cannot be shown: " + toggled.error());
        }
    }
    return std::unexpected(std::string("Impossible d'afficher le bureau"));
}

NavigationOutcome execute_switch_window(const std::string& direction, std::uint32_t count, const NavigationHands& hands) {
    console(fmt::format("🔄 Window switching {} x{}", direction, count));
    // The comparison is exact: "Previous" or any other word switches forward.
    const bool backwards = direction == "previous";
    platform::Keyboard* k = hands.keyboard;
    if (k == nullptr)
        core::Logger::log(core::LogCategory::Error, "Window switching: this platform has no keyboard to press Alt+Tab with");
    const Timing& t = hands.timing;
    // Modifiers left down (by the user or an earlier action) would change the gesture.
    key(k, XK_Alt_L, false);
    key(k, XK_Shift_L, false);
    t.sleep(50);
    // Alt stays down until the last Tab is done, because letting go of it ends the window
    // manager's switching. Held through three Tabs, it walks three steps in one gesture.
    key(k, XK_Alt_L, true);
    t.sleep(30);
    if (backwards) {
        key(k, XK_Shift_L, true);
        t.sleep(30);
    }
    // The long pause falls only between presses: a count of 3 gives 10, 150, 10, 150, 10. A count
    // of 0 skips the loop and leaves just the modifiers.
    for (std::uint32_t i = 0; i < count; ++i) {
        key(k, XK_Tab, true);
        t.sleep(10);
        key(k, XK_Tab, false);
        if (i + 1 < count) t.sleep(150);
    }
    t.sleep(30);
    if (backwards) {
        key(k, XK_Shift_L, false);
        t.sleep(30);
    }
    key(k, XK_Alt_L, false);
    const std::string word = backwards ? "précédent" : "suivant";
    console(fmt::format("✅ Window switch {} x{} completed", word, count));
    return SystemNavigationResult{true, fmt::format("Basculé {} fenêtres vers {}", count, word), "Alt+Tab " + word};
}

NavigationOutcome run_system_navigation(const SystemNavigationParameters& p, const NavigationHands& hands) {
    console("🧭 Executing system navigation: " + debug_text(p));
    if (p.navigation_type == "runMenu") return execute_run_menu();
    if (p.navigation_type == "showDesktop") return execute_show_desktop(hands);
    if (p.navigation_type == "switchWindow")
        return execute_switch_window(p.direction.value_or("next"), p.count.value_or(1), hands);
    return std::unexpected(std::string("Unknown navigation type"));
}

}  // namespace velto::system::navigation
