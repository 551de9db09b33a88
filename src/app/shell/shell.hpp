#pragma once
// The desktop shell: windows by label, each a GtkWindow holding one WebKitWebView, all views
// on one web context that serves the embedded page under velto://localhost/. It implements
// App for the rest of the program and answers each view's bridge messages.
//
// Everything here runs on the UI thread (the GTK main loop) except the App entry points
// emit, emit_to, run_on_ui and exit, and post_to_ui, which may be called from any thread.
//
// Where each part lives:
//   shell.cpp           lifetime, the App entry points, hand-over to the UI thread
//   web_context.cpp     the web context, the velto:// scheme that serves the page, WebDriver
//   views.cpp           making a window and its view from a spec; finding, closing, moving them
//   view_signals.cpp    what the shell does on the signals of a view and its window: policy
//                       decisions, the close flow, focus, the end of a web process, button presses
//   navigation.cpp      our origin and the navigation rules (navigation.hpp)
//   bridge_handler.cpp  the bridge's message handler: who may call, program commands,
//                       shell operations through the plugin tables, replies
//   plugins.cpp         the plugin tables (bridge/plugins.hpp), each in its own file:
//                       app_plugin, event_plugin, window_plugin, routed_plugins (store,
//                       dialog), unbuilt_plugins; plugin_call.hpp is what a handler is given

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/assets/asset_table.hpp"
#include "app/shell/page_channel.hpp"
#include "core/app.hpp"
#include "dispatch/registry.hpp"

namespace velto::app::shell {

inline constexpr std::string_view kOrigin = "velto://localhost";

struct WindowSpec {
    std::string label;
    std::string title;
    std::string page = "index.html";  // of our own pages; "index.html" alone opens the root
    int width = 800;                  // inner size, logical pixels
    int height = 600;
    int min_width = 0;
    int min_height = 0;
    std::optional<std::pair<int, int>> position;  // logical; the window manager places it when absent
    bool decorated = true;
    bool resizable = true;
    bool visible = true;
    bool focus = true;
    bool transparent = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
    // Unmanaged (override-redirect): no window manager frames it, so an empty input shape lets
    // every click through to the window beneath; it stays where it is put, over what was there.
    bool popup = false;
};

// The address a window's page opens ("index.html" → the root, "index.html?overlay=1" → as is).
std::string page_url(std::string_view page);
// Whether an address is on our origin (the only one the views may show).
bool is_our_origin(std::string_view uri);

// The one answer to a call, from any thread.
using Respond = std::function<void(dispatch::Reply)>;

// The one answer to a call whose records are written straight out (dispatch::StreamedReply),
// in place of reply; from any thread.
using StreamedRespond = std::function<void(std::shared_ptr<const dispatch::StreamedReply>)>;

// Program commands: false when the name is unknown. Each answers once, through reply or
// (a command with a streamed body) through streamed.
using CommandHandler =
    std::function<bool(std::string_view name, nlohmann::json args, Respond reply, StreamedRespond streamed)>;

// A plug-in served by one of the program's services (store files, dialogs). It is called on
// the UI thread and may answer later from any thread; `operation` is a row of the plugin's
// table and stays valid for the life of the program; `caller` is the calling window, valid
// on the UI thread while it is open (null when it closed before the call ran).
using PluginRoute = std::function<void(std::string_view operation, nlohmann::json args, GtkWindow* caller, Respond reply)>;

struct ShellOptions {
    const assets::AssetTable* assets = nullptr;
    std::filesystem::path web_data_dir;  // page storage (localStorage …), kept across runs
    std::filesystem::path web_cache_dir;
    bool automation = false;  // started by WebKitWebDriver
    // The folder holding only the page channel's module for the web processes; empty, or
    // the channel not opened, and the pages use the script-message handler alone.
    std::filesystem::path page_module_dir;
    std::function<std::expected<std::filesystem::path, std::string>()> app_data_dir;
    std::function<void()> flush_log;  // before the process ends
    std::function<void()> on_main_window_destroyed;
};

class Shell final : public core::App {
public:
    explicit Shell(ShellOptions options);  // on the UI thread, after gtk_init
    ~Shell() override;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // ---- App (any thread) -------------------------------------------------------------
    std::expected<void, std::string> emit(std::string_view event, const nlohmann::ordered_json& payload) override;
    std::expected<void, std::string> emit_to(std::string_view label, std::string_view event,
                                             const nlohmann::ordered_json& payload) override;
    std::expected<std::filesystem::path, std::string> app_data_dir() const override;
    void run_on_ui(const std::function<void()>& fn) override;
    [[noreturn]] void exit(int code) override;

    // Runs fn on the UI thread without waiting (inline when already there).
    void post_to_ui(std::function<void()> fn);
    bool is_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }

    // ---- wiring -------------------------------------------------------------------------
    void set_command_handler(CommandHandler handler) { command_handler_ = std::move(handler); }
    // The store and dialog rows of the plugin tables answer through these; without one, a
    // granted operation of the plugin is not available yet.
    void set_plugin_route(std::string plugin, PluginRoute route) { plugin_routes_[std::move(plugin)] = std::move(route); }
    const PluginRoute* plugin_route(std::string_view plugin) const;

    // ---- windows (UI thread) --------------------------------------------------------------
    std::expected<GtkWindow*, std::string> create_window(const WindowSpec& spec);
    GtkWindow* window(std::string_view label) const;
    WebKitWebView* view(std::string_view label) const;
    std::vector<std::string> labels() const;
    WebKitWebContext* web_context() const { return context_; }

    // Events to one view or to all of them.
    void deliver(std::string_view label, std::string_view event, const nlohmann::ordered_json& payload);
    void deliver_all(std::string_view event, const nlohmann::ordered_json& payload);

    // As if the window manager asked to close the window: the page may hold it back.
    std::expected<void, std::string> request_close(std::string_view label);
    // Moves the window with the pointer while the button last pressed on its view is held.
    std::expected<void, std::string> start_dragging(std::string_view label);
    // Maximizes or restores; answers the state asked for.
    std::expected<bool, std::string> toggle_maximized(std::string_view label);
    void show_and_focus(std::string_view label);

    // One bridge request from the page of `label`. Public so that the shell operations can
    // be exercised without a page.
    void handle_call(std::string_view label, std::string cmd, nlohmann::json args, Respond reply,
                     StreamedRespond streamed = nullptr);

    struct ViewState;
    ViewState* state(std::string_view label) const;
    // The view whose page has this number (webkit_web_view_get_page_id), if one is ours.
    ViewState* state_for_page(std::uint64_t page) const;
    PageChannel* page_channel() const { return channel_.get(); }

private:
    friend struct ViewSignals;

    void handle_plugin_call(ViewState& caller, const std::string& cmd, nlohmann::json args, Respond reply);
    struct Delivery {
        std::string text, script;  // one event's texts, made once for every view
    };
    void deliver_to(ViewState& state, std::string_view event, const nlohmann::ordered_json& payload, Delivery& made);
    void flush_waiting_events(ViewState& state);
    void page_on_channel(std::uint64_t page);
    void forget_window(ViewState* state);

    ShellOptions options_;
    std::thread::id ui_thread_;
    std::unique_ptr<PageChannel> channel_;
    WebKitWebsiteDataManager* data_manager_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    bool main_loaded_ = false;  // the main page has finished its first load
    CommandHandler command_handler_;
    std::map<std::string, PluginRoute, std::less<>> plugin_routes_;
    std::map<std::string, std::unique_ptr<ViewState>, std::less<>> views_;

    mutable std::mutex labels_mutex_;  // the labels, for emit_to from other threads
    std::set<std::string, std::less<>> live_labels_;
};

}  // namespace velto::app::shell
