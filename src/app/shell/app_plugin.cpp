// "app": what the program is.

#include "app/bridge/protocol.hpp"
#include "core/version.hpp"
#include "app/shell/plugin_call.hpp"

namespace velto::app {

namespace {

dispatch::Reply version(PluginCall&) { return nlohmann::ordered_json(kVersion); }
dispatch::Reply name(PluginCall&) { return nlohmann::ordered_json(kAppName); }
dispatch::Reply identifier(PluginCall&) { return nlohmann::ordered_json(kAppIdentifier); }

constexpr Operation kOperations[] = {
    {"version", answer<version>},
    {"name", answer<name>},
    {"identifier", answer<identifier>},
    {"bundle_type"},
    {"shell_version"},
};

}  // namespace

constexpr Plugin kAppPlugin{"app", kOperations};

}  // namespace velto::app
