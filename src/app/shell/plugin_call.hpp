#pragma once
// One shell operation as the bridge hands it to the handler of its row
// (bridge/plugins.hpp), and the helpers the plugin tables are written with.

#include <string>

#include "app/bridge/plugins.hpp"
#include "app/shell/view_state.hpp"

namespace velto::app::shell {

struct PluginCall {
    Shell& shell;
    Shell::ViewState& caller;  // valid until the handler returns or closes its window
    const bridge::Plugin& plugin;
    const bridge::Operation& operation;
    const std::string& cmd;  // "plugin:<name>|<operation>", as the page sent it
    nlohmann::json args;
    Respond reply;
};

// A handler that answers at once.
template <dispatch::Reply (*F)(PluginCall&)>
void answer(PluginCall& call) {
    call.reply(F(call));
}

// Answers through the plugin's route, which may answer later from any thread.
void run_route(PluginCall& call);
// The same once the message handler has returned: for a route that runs a loop of its own
// (a modal dialog), which must not run inside the handler.
void run_route_later(PluginCall& call);

// The tables, one per plugin (*_plugin.cpp, unbuilt_plugins.cpp).
extern const bridge::Plugin kAppPlugin;
extern const bridge::Plugin kEventPlugin;
extern const bridge::Plugin kWindowPlugin;
extern const bridge::Plugin kStorePlugin;
extern const bridge::Plugin kDialogPlugin;
extern const bridge::Plugin kWebviewPlugin;
extern const bridge::Plugin kPathPlugin;
extern const bridge::Plugin kImagePlugin;
extern const bridge::Plugin kMenuPlugin;
extern const bridge::Plugin kTrayPlugin;
extern const bridge::Plugin kResourcesPlugin;

}  // namespace velto::app::shell
