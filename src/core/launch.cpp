#include "core/launch.hpp"

#include <algorithm>
#include <atomic>

#include "core/text.hpp"

namespace velto::core {

namespace {
std::atomic<App*> g_activation_app{nullptr};
}

std::optional<DesktopMacroLaunch> parse_desktop_macro_launch(const std::vector<std::string>& args) {
    auto it = std::find(args.begin(), args.end(), "--run-macro");
    if (it == args.end() || std::next(it) == args.end()) return std::nullopt;
    std::string_view id = trim_unicode_whitespace(*std::next(it));
    if (id.empty()) return std::nullopt;
    const bool show_overlay = std::find(args.begin(), args.end(), "--show-overlay") != args.end();
    // The id goes to the page as JSON text: an argument that is not valid UTF-8 (a command
    // line is bytes) keeps what can be read of it.
    return DesktopMacroLaunch{make_valid_utf8(id), show_overlay};
}

void register_activation_handle(App& app) {
    App* expected = nullptr;
    g_activation_app.compare_exchange_strong(expected, &app, std::memory_order_acq_rel);
}

App* activation_app() { return g_activation_app.load(std::memory_order_acquire); }

}  // namespace velto::core
