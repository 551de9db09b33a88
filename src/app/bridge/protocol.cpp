#include "bridge/protocol.hpp"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

#include "core/json_text.hpp"

namespace velto::shell {

std::expected<BridgeCall, std::string> parse_bridge_message(std::string_view json_text) {
    auto message = parse_json_text(json_text, {.replace_lone_surrogates = true});
    if (!message) {
        // A text nested too deep may be a well-formed message all the same: it is told why.
        if (auto deep = json_depth_error(json_text)) return std::unexpected(std::move(*deep));
        return std::unexpected(std::string(kMalformedMessage));
    }
    if (!message->is_object()) return std::unexpected(std::string(kMalformedMessage));
    auto cmd = message->find("cmd");
    if (cmd == message->end() || !cmd->is_string()) return std::unexpected(std::string(kMalformedMessage));
    BridgeCall call{cmd->get<std::string>(), nlohmann::json::object(), {}};
    if (auto args = message->find("args"); args != message->end() && !args->is_null()) call.args = std::move(*args);
    if (auto key = message->find("key"); key != message->end() && key->is_string()) call.key = key->get<std::string>();
    return call;
}

std::string new_sender_key() {
    unsigned char bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n > 0) filled += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char b : bytes) {
        key.push_back(kHex[b >> 4]);
        key.push_back(kHex[b & 15]);
    }
    return key;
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
    // The text is handed over as a string and read with JSON.parse, never pasted into a
    // script, so UTF-8 stays as it is.
    const auto& value = reply ? *reply : reply.error();
    std::string text = reply ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"error\":";
    text += value.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::ordered_json::error_handler_t::replace);
    text += '}';
    return text;
}

std::string command_not_found(std::string_view cmd) { return "Command " + std::string(cmd) + " not found"; }
std::string not_allowed_by_acl(std::string_view cmd) { return "Command " + std::string(cmd) + " not allowed by ACL"; }
std::string not_available_yet(std::string_view cmd) {
    return "Command " + std::string(cmd) + " is not available yet";
}

std::string transport_script(std::string_view label, std::string_view sender_key) {
    nlohmann::ordered_json app{{"name", kAppName}, {"version", kAppVersion}, {"identifier", kAppIdentifier}};
    std::string script = R"JS((function () {
  'use strict';
  if (window.__VELTO__) return;
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velto;
  // Taken before any page script runs: nothing the page replaces later sees a message, so
  // the key below stays with this transport. Without it the shell answers nothing (the
  // handler is reachable from every frame of the view, the transport only from the top).
  var post = channel ? channel.postMessage.bind(channel) : null;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var key = stringify(@KEY@);  // as JSON text
  var label = @LABEL@;
  var app = Object.freeze(@APP@);
  var queued = [];
  var sink = null;
  function hand(fn, name, payload) {
    try { fn(name, payload); } catch (e) { console.error('[Velto] event handler failed:', name, e); }
  }
  // JSON would drop these without a word; the command would then see other arguments.
  function sendable(k, v) {
    var kind = typeof v;
    if (kind === 'function' || kind === 'symbol') throw new TypeError('a ' + kind + ' is not JSON');
    return v;
  }
  function unsendable(cmd, why) {
    return Promise.reject('The arguments of ' + cmd + ' cannot be sent: ' + why);
  }
  function receive(text) {
    var reply;
    try { reply = parse(text); } catch (e) { throw 'Malformed bridge reply'; }
    if (reply && reply.ok === true) return reply.value;
    throw (reply && typeof reply === 'object' && 'error' in reply) ? reply.error : 'Malformed bridge reply';
  }
  var transport = {
    invoke: function (cmd, args) {
      if (!post) return Promise.reject('The Velto shell is not reachable from this page');
      var argsText, cmdText;
      try {
        argsText = stringify(args === undefined ? {} : args, sendable);
        cmdText = stringify(cmd);
      } catch (e) {
        return unsendable(cmd, e && e.message ? e.message : String(e));
      }
      if (argsText === undefined) return unsendable(cmd, 'they are not JSON');
      // Written out here rather than with JSON.stringify, which would show the key to any
      // toJSON the page defines.
      var text = '{"key":' + key + ',"cmd":' + (cmdText === undefined ? 'null' : cmdText) + ',"args":' + argsText + '}';
      var sent;
      try { sent = post(text); } catch (e) { return Promise.reject(e && e.message ? e.message : String(e)); }
      return sent.then(receive);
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
    put("@KEY@", to_script_json(std::string(sender_key)));
    put("@LABEL@", to_script_json(std::string(label)));
    put("@APP@", to_script_json(app));
    return script;
}

std::string deliver_script(std::string_view event, const nlohmann::ordered_json& payload) {
    return "window.__VELTO__ && window.__VELTO__.deliver(" + to_script_json(std::string(event)) + ", " +
           to_script_json(payload) + ");";
}

}  // namespace velto::shell
