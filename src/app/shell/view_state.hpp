#pragma once
// What the shell keeps per window, shared by its source files.

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "app/shell/page_channel.hpp"
#include "app/shell/shell.hpp"

namespace velto::app::shell {

struct Shell::ViewState {
    Shell* shell = nullptr;
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    std::string sender_key;      // what the messages of the view's own transport carry
    bool close_handled = false;  // the page has close handlers
    bool close_pending = false;  // a close request waits for the page's answer
    bool process_gone = false;   // the web process ended and the view is reloading
    bool loaded_once = false;    // the first page has finished loading
    // Events that came before the first page was on the page channel, oldest first.
    static constexpr std::size_t kMostWaitingEvents = 64;
    std::deque<std::pair<std::string, nlohmann::ordered_json>> waiting_events;
    bool maximized = false;  // last state asked for or reported by the window manager
    bool keep_above = false;
    struct {
        guint button = 0;
        gint x_root = 0, y_root = 0;
        guint32 time = 0;
        bool held = false;
    } press;
};

// A content manager of the view's own with the transport script and the bridge's message
// handler (bridge_handler.cpp); false when the handler could not be registered.
bool install_bridge(Shell::ViewState& state);

// A call that came by the page channel from the page numbered `page` (bridge_handler.cpp).
void take_channel_call(Shell& shell, std::uint64_t page, const std::string& text, PageChannel::Answer answer);

// The shell's handlers on the signals of the view and its window (view_signals.cpp).
void connect_view_signals(Shell::ViewState& state);

}  // namespace velto::app::shell
