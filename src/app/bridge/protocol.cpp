#include "bridge/protocol.hpp"

namespace velto::shell {

std::expected<BridgeCall, std::string> parse_bridge_message(std::string_view json_text) {
    nlohmann::json message = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    if (message.is_discarded() || !message.is_object()) return std::unexpected(std::string(kMalformedMessage));
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) return std::unexpected(std::string(kMalformedMessage));
    BridgeCall call{cmd->get<std::string>(), nlohmann::json::object()};
    if (auto args = message.find("args"); args != message.end() && !args->is_null()) call.args = std::move(*args);
    return call;
}

bool is_plugin_command(std::string_view cmd) { return cmd.substr(0, 7) == "plugin:"; }

std::optional<PluginOperation> split_plugin_command(std::string_view cmd) {
    if (!is_plugin_command(cmd)) return std::nullopt;
    cmd.remove_prefix(7);
    auto bar = cmd.find('|');
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == cmd.size()) return std::nullopt;
    return PluginOperation{std::string(cmd.substr(0, bar)), std::string(cmd.substr(bar + 1))};
}

std::string to_script_json(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::ordered_json::error_handler_t::replace);
}

std::string encode_reply(const dispatch::Reply& reply) {
    if (reply) return "{\"ok\":true,\"value\":" + to_script_json(*reply) + "}";
    return "{\"ok\":false,\"error\":" + to_script_json(reply.error()) + "}";
}

std::string command_not_found(std::string_view cmd) { return "Command " + std::string(cmd) + " not found"; }
std::string not_allowed_by_acl(std::string_view cmd) { return "Command " + std::string(cmd) + " not allowed by ACL"; }
std::string not_available_yet(std::string_view cmd) {
    return "Command " + std::string(cmd) + " is not available yet";
}

std::string transport_script(std::string_view label) {
    nlohmann::ordered_json app{{"name", kAppName}, {"version", kAppVersion}, {"identifier", kAppIdentifier}};
    std::string script = R"JS((function () {
  'use strict';
  if (window.__VELTO__) return;
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velto;
  var label = @LABEL@;
  var app = Object.freeze(@APP@);
  var queued = [];
  var sink = null;
  function hand(fn, name, payload) {
    try { fn(name, payload); } catch (e) { console.error('[Velto] event handler failed:', name, e); }
  }
  var transport = {
    invoke: function (cmd, args) {
      if (!channel) return Promise.reject('The Velto shell is not reachable from this page');
      var message = { cmd: cmd, args: args === undefined ? {} : args };
      return channel.postMessage(message).then(function (reply) {
        if (reply && reply.ok === true) return reply.value;
        throw (reply && 'error' in reply) ? reply.error : 'Malformed bridge reply';
      });
    },
    label: label,
    window: Object.freeze({ label: label }),
    app: app,
    deliver: function (name, payload) {
      if (sink) hand(sink, name, payload); else queued.push([name, payload]);
    },
    setEventSink: function (fn) {
      if (typeof fn !== 'function') throw new TypeError('setEventSink expects a function');
      sink = fn;
      var pending = queued;
      queued = [];
      for (var i = 0; i < pending.length; i++) hand(fn, pending[i][0], pending[i][1]);
    }
  };
  Object.defineProperty(window, '__VELTO__', { value: Object.freeze(transport), writable: false, configurable: false });
})();
)JS";
    auto put = [&script](std::string_view marker, const std::string& value) {
        script.replace(script.find(marker), marker.size(), value);
    };
    put("@LABEL@", to_script_json(std::string(label)));
    put("@APP@", to_script_json(app));
    return script;
}

std::string deliver_script(std::string_view event, const nlohmann::ordered_json& payload) {
    return "window.__VELTO__ && window.__VELTO__.deliver(" + to_script_json(std::string(event)) + ", " +
           to_script_json(payload) + ");";
}

}  // namespace velto::shell
