// "event": the page's own events, to every view or to one. Listening stays in the page.

#include "app/shell/plugin_call.hpp"
#include "dispatch/args.hpp"

namespace velto::app::shell {

namespace {

using nlohmann::ordered_json;

ordered_json payload_of(const nlohmann::json& args) {
    if (!args.is_object()) return nullptr;
    auto it = args.find("payload");
    return it == args.end() ? ordered_json(nullptr) : ordered_json::parse(it->dump());
}

dispatch::Reply emit(PluginCall& call) {
    dispatch::Args a(call.args, call.cmd);
    VELTO_ARG(event, a.get<std::string>("event"));
    call.shell.deliver_all(event, payload_of(call.args));
    return nullptr;
}

dispatch::Reply emit_to(PluginCall& call) {
    dispatch::Args a(call.args, call.cmd);
    VELTO_ARG(target, a.get<std::string>("target"));
    VELTO_ARG(event, a.get<std::string>("event"));
    call.shell.deliver(target, event, payload_of(call.args));  // a window that is not open hears nothing
    return nullptr;
}

constexpr bridge::Operation kOperations[] = {
    {"emit", answer<emit>},
    {"emit_to", answer<emit_to>},
    {"listen"},
    {"unlisten"},
};

}  // namespace

constexpr bridge::Plugin kEventPlugin{"event", kOperations};

}  // namespace velto::app::shell
