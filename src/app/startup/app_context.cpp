/*
 * Gathers the assets, window specs and icon pixels into one AppContext, either on the calling
 * thread or on a thread of its own whose result and error text come back through captured locals.
 */
#include "app/startup/app_context.hpp"

#include <exception>
#include <optional>

#include "app/windows/icon.hpp"
#include "app/windows/windows.hpp"
#include "core/panic.hpp"
#include "core/thread.hpp"

namespace velto::app::startup {

// Only the address of the table is kept, so it must outlive the context.
AppContext app_context(const assets::AssetTable& assets) {
    AppContext context;
    context.assets = &assets;
    context.windows.push_back(windows::main_window_spec());
    context.default_icon = windows::quill_icon_rgba();
    return context;
}

std::expected<AppContext, std::string> build_app_context(const assets::AssetTable& assets) {
    std::optional<AppContext> result;
    std::string error;
    auto thread = core::Thread::start({.stack_size = kContextThreadStack, .name = "velto-context"}, [&] {
        try {
            result = app_context(assets);
        } catch (...) {
            error = core::diagnostics::report_panic(std::current_exception());
        }
    });
    if (!thread) {
        // The thread's own text ends with the system's reason; the start-up failure has its
        // own wording.
        const std::string& text = thread.error();
        // The last ": " marks the reason: "start: clone: Out of memory" becomes "Out of memory",
        // as +2 skips the separator.
        const auto colon = text.rfind(": ");
        return std::unexpected("unable to create thread with 8MiB stack: " +
                               (colon == std::string::npos ? text : text.substr(colon + 2)));
    }
    // The lambda writes to this frame's locals, so they are read only after the join.
    thread->join();
    if (!result) return std::unexpected(error.empty() ? std::string("unknown failure") : error);
    return std::move(*result);
}

}  // namespace velto::app::startup
