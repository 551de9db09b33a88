/*
 * Builds the shell's web context and page channel, tears them down in order, and carries work from
 * other threads to the GTK main loop. Emitted events and run_on_ui both pass through post_to_ui,
 * which owns each job until GLib has run or discarded it.
 */
#include "app/shell/shell.hpp"

#include <unistd.h>

#include <cstdio>
#include <future>

#include "app/shell/view_state.hpp"
#include "app/shell/web_context.hpp"

namespace velto::app::shell {

using nlohmann::ordered_json;

namespace {

gboolean run_once(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

// Given to GLib as the destroy notification, so the job is freed even if its source is removed
// before it runs.
void delete_function(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

Shell::Shell(ShellOptions options) : options_(std::move(options)), ui_thread_(std::this_thread::get_id()) {
    // Opened before the web context, which is handed this shell, so the channel is already in
    // place by then. It stays null when the folder is empty or no socket could be made.
    if (!options_.page_module_dir.empty())
        channel_ = PageChannel::open(
            [this](std::uint64_t page, std::string text, PageChannel::Answer answer) {
                take_channel_call(*this, page, text, std::move(answer));
            },
            [this](std::uint64_t page) { page_on_channel(page); });
    auto web = make_web_context(options_, *this);
    data_manager_ = web.data_manager;
    context_ = web.context;
}

Shell::~Shell() {
    // Emptied before the windows go, so their destruction below finds no callback here.
    options_.on_main_window_destroyed = nullptr;
    // Windows go first: their handlers point into this object.
    while (!views_.empty()) {
        GtkWindow* window = views_.begin()->second->window;
        gtk_widget_destroy(GTK_WIDGET(window));  // forget_window erases the entry
    }
    if (context_) g_object_unref(context_);
    if (data_manager_) g_object_unref(data_manager_);
}

std::expected<void, std::string> Shell::emit(std::string_view event, const ordered_json& payload) {
    post_to_ui([this, event = std::string(event), payload] { deliver_all(event, payload); });
    return {};
}

std::expected<void, std::string> Shell::emit_to(std::string_view label, std::string_view event,
                                                const ordered_json& payload) {
    {
        // The lock ends before the post, because post_to_ui may run deliver inline. Success means
        // only that the label was live at this moment; the window may close before delivery.
        std::lock_guard lock(labels_mutex_);
        if (!live_labels_.contains(label)) return std::unexpected("Window " + std::string(label) + " not found");
    }
    post_to_ui([this, label = std::string(label), event = std::string(event), payload] { deliver(label, event, payload); });
    return {};
}

std::expected<std::filesystem::path, std::string> Shell::app_data_dir() const {
    if (!options_.app_data_dir) return std::unexpected(std::string("the application-data folder is unknown"));
    return options_.app_data_dir();
}

void Shell::post_to_ui(std::function<void()> fn) {
    auto* job = new std::function<void()>(std::move(fn));
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once, job, delete_function);
}

void Shell::run_on_ui(const std::function<void()>& fn) {
    if (is_ui_thread()) {
        fn();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    // Capturing by reference works because the caller blocks in finished.get() until the job has
    // run. Exceptions are caught here so that they don't unwind through GLib's C frames.
    post_to_ui([&fn, &done] {
        try {
            fn();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();  // rethrows what fn threw, on the caller's thread
}

void Shell::exit(int code) {
    if (options_.flush_log) options_.flush_log();
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit skips destructors, atexit handlers and stdio flushing, hence the explicit flushes
    // above.
    _exit(code);
}

const PluginRoute* Shell::plugin_route(std::string_view plugin) const {
    auto it = plugin_routes_.find(plugin);
    return it == plugin_routes_.end() ? nullptr : &it->second;
}

}  // namespace velto::app::shell
