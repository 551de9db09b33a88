#include "bridge/protocol.hpp"

#include <sys/mman.h>
#include <sys/random.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "core/json_text.hpp"
#include "core/version.hpp"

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

namespace {

// Where the writer puts its text: the text itself, or only its length (the first pass, so
// that a large reply is written into one buffer of the right size).
struct TextSink {
    std::string& out;
    void put(char c) { out.push_back(c); }
    void put(std::string_view s) { out.append(s); }
    void undo_to(std::size_t mark) { out.resize(mark); }
    std::size_t mark() const { return out.size(); }
};

struct LengthSink {
    std::size_t length = 0;
    void put(char) { ++length; }
    void put(std::string_view s) { length += s.size(); }
    void undo_to(std::size_t mark) { length = mark; }
    std::size_t mark() const { return length; }
};

// Writes a reply value as JSON text, as to_script_json does (ASCII only, invalid UTF-8
// replaced), at a speed fit for replies of tens of megabytes: the general writer escapes
// every non-ASCII character with a formatted print and hands the text over a character at a
// time. ASCII text is what the engine turns into a string without widening it.
template <class Sink>
class ReplyWriter {
public:
    explicit ReplyWriter(Sink& sink) : sink_(sink) {}

    void value(const nlohmann::ordered_json& v) {
        using T = nlohmann::ordered_json::value_t;
        switch (v.type()) {
            case T::null: sink_.put("null"); return;
            case T::boolean: sink_.put(v.get_ref<const bool&>() ? "true" : "false"); return;
            case T::number_integer: integer(v.get_ref<const std::int64_t&>()); return;
            case T::number_unsigned: integer(v.get_ref<const std::uint64_t&>()); return;
            case T::number_float: number(v.get_ref<const double&>()); return;
            case T::string: text(v.get_ref<const std::string&>()); return;
            case T::array: {
                sink_.put('[');
                bool first = true;
                for (const auto& element : v) {
                    if (!first) sink_.put(',');
                    first = false;
                    value(element);
                }
                sink_.put(']');
                return;
            }
            case T::object: {
                sink_.put('{');
                bool first = true;
                for (auto it = v.begin(); it != v.end(); ++it) {
                    if (!first) sink_.put(',');
                    first = false;
                    text(it.key());
                    sink_.put(':');
                    value(it.value());
                }
                sink_.put('}');
                return;
            }
            default:  // binary and discarded values never come from a command; written as before
                sink_.put(to_script_json(v));
                return;
        }
    }

private:
    template <class I>
    void integer(I i) {
        char buffer[24];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, i).ptr;
        sink_.put(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }

    void number(double d) {
        if (!std::isfinite(d)) {
            sink_.put("null");
            return;
        }
        char buffer[64];
        // The general writer's own shortest round-trip form ("120.0", "1e+21").
        char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, d);
        sink_.put(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }

    void escape(unsigned unit) {
        static constexpr char kHex[] = "0123456789abcdef";
        const char e[6] = {'\\', 'u', kHex[(unit >> 12) & 15], kHex[(unit >> 8) & 15], kHex[(unit >> 4) & 15],
                           kHex[unit & 15]};
        sink_.put(std::string_view(e, 6));
    }

    // The code point of the well-formed UTF-8 sequence at s[i], and its length; a length of
    // 0 when the bytes there are not one.
    static std::pair<char32_t, std::size_t> decode(std::string_view s, std::size_t i) {
        auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
        auto tail = [&](std::size_t k) { return i + k < s.size() && (byte(k) & 0xC0) == 0x80; };
        const unsigned char lead = byte(0);
        if (lead >= 0xC2 && lead <= 0xDF) {
            if (!tail(1)) return {0, 0};
            return {static_cast<char32_t>(((lead & 0x1F) << 6) | (byte(1) & 0x3F)), 2};
        }
        if (lead >= 0xE0 && lead <= 0xEF) {
            if (!tail(1) || !tail(2)) return {0, 0};
            char32_t c = ((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
            return {c, 3};
        }
        if (lead >= 0xF0 && lead <= 0xF4) {
            if (!tail(1) || !tail(2) || !tail(3)) return {0, 0};
            char32_t c = ((lead & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
            if (c < 0x10000 || c > 0x10FFFF) return {0, 0};
            return {c, 4};
        }
        return {0, 0};
    }

    void text(std::string_view s) {
        const std::size_t start = sink_.mark();
        sink_.put('"');
        std::size_t run = 0;  // s[run, i) goes out as it is
        for (std::size_t i = 0; i < s.size();) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
                ++i;
                continue;
            }
            sink_.put(s.substr(run, i - run));
            if (c < 0x80) {
                switch (c) {
                    case '"': sink_.put("\\\""); break;
                    case '\\': sink_.put("\\\\"); break;
                    case '\b': sink_.put("\\b"); break;
                    case '\f': sink_.put("\\f"); break;
                    case '\n': sink_.put("\\n"); break;
                    case '\r': sink_.put("\\r"); break;
                    case '\t': sink_.put("\\t"); break;
                    default: escape(c); break;
                }
                ++i;
            } else {
                auto [code, length] = decode(s, i);
                if (length == 0) {
                    // Invalid UTF-8 is rare enough to leave to the general writer, whose
                    // replacement rules the page has always seen.
                    sink_.undo_to(start);
                    sink_.put(to_script_json(nlohmann::ordered_json(std::string(s))));
                    return;
                }
                if (code < 0x10000) {
                    escape(code);
                } else {
                    code -= 0x10000;
                    escape(0xD800 + (code >> 10));
                    escape(0xDC00 + (code & 0x3FF));
                }
                i += length;
            }
            run = i;
        }
        sink_.put(s.substr(run));
        sink_.put('"');
    }

    Sink& sink_;
};

// Fresh memory is handed out a 4 KiB page at a time, each page a fault; a reply text of
// tens of megabytes is written faster into huge pages where the system grants them.
void prefer_huge_pages(std::string& text) {
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    if (text.capacity() < 2 * kHuge) return;
    auto begin = (reinterpret_cast<std::uintptr_t>(text.data()) + kHuge - 1) & ~(kHuge - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(text.data()) + text.capacity()) & ~(kHuge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint only
}

}  // namespace

std::string encode_reply(const dispatch::Reply& reply) {
    const std::string_view head = reply ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)";
    const auto& value = reply ? *reply : reply.error();
    LengthSink length;
    ReplyWriter(length).value(value);
    std::string text;
    text.reserve(head.size() + length.length + 1);
    prefer_huge_pages(text);
    text.append(head);
    TextSink sink{text};
    ReplyWriter(sink).value(value);
    text.push_back('}');
    return text;
}

std::string command_not_found(std::string_view cmd) { return "Command " + std::string(cmd) + " not found"; }
std::string not_allowed_by_acl(std::string_view cmd) { return "Command " + std::string(cmd) + " not allowed by ACL"; }
std::string not_available_yet(std::string_view cmd) {
    return "Command " + std::string(cmd) + " is not available yet";
}

std::string transport_script(std::string_view label, std::string_view sender_key) {
    nlohmann::ordered_json app{{"name", kAppName}, {"version", velto::kVersion}, {"identifier", kAppIdentifier}};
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
  // Large replies arrive as a script call first; the message's own reply then names them.
  var settled = Object.create(null);
  function receive(text) {
    var reply;
    try { reply = parse(text); } catch (e) { throw 'Malformed bridge reply'; }
    if (reply && typeof reply.ticket === 'string') {
      var ticket = reply.ticket;
      reply = settled[ticket];
      delete settled[ticket];
    }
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
    settle: function (box) {
      if (!box || typeof box.t !== 'string') return false;
      settled[box.t] = box.r;
      return true;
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
