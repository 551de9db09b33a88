#pragma once
// The wire format between a view's page and the shell, kept apart from GTK so it can be
// tested on its own: the messages the injected transport posts, the replies it receives,
// the script that installs the transport and the script that hands it an event.

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "dispatch/registry.hpp"

namespace velto::app::bridge {

inline constexpr std::string_view kMessageHandlerName = "velto";
inline constexpr std::string_view kMalformedMessage = "Malformed bridge message";
inline constexpr std::string_view kAppName = "Velto";
inline constexpr std::string_view kAppIdentifier = "com.velto.app";

inline constexpr std::string_view kNotOurPage = "The Velto bridge only answers its own pages";

struct BridgeCall {
    std::string cmd;
    nlohmann::json args;  // the sent arguments; an empty object when none were sent
    std::string key;      // the sender key the transport wrote; empty when there was none
};

// A posted message as JSON text: an object with a string "cmd", optional "args" and the
// sender "key". Read with the depth limit (a deeper text gets the depth error) and with
// lone surrogate escapes as U+FFFD; any other text is kMalformedMessage.
std::expected<BridgeCall, std::string> parse_bridge_message(std::string_view json_text);

// A fresh random key for one view's transport (32 hexadecimal digits). Only the transport
// of the view's top frame holds it; a message without it is not answered.
std::string new_sender_key();

struct PluginOperation {
    std::string plugin;     // "window"
    std::string operation;  // "is_focused"
};
// "plugin:<name>|<operation>" split in two; nothing for a program command or a malformed name.
std::optional<PluginOperation> split_plugin_command(std::string_view cmd);
bool is_plugin_command(std::string_view cmd);

// The reply text the transport parses: {"ok":true,"value":…} or {"ok":false,"error":…},
// members in the order the value holds them, written as to_script_json writes it (ASCII
// only, invalid UTF-8 replaced).
std::string encode_reply(const dispatch::Reply& reply);
// The same for a streamed reply: the text encode_reply writes for its value built.
std::string encode_reply(const dispatch::StreamedReply& reply);

// Replies of this size and more (as encode_reply writes them) cross as a script the page
// runs: carried in a message's reply they cost about three times as long.
inline constexpr std::size_t kScriptReplyBytes = std::size_t{1} << 20;

// The script that hands a reply of kScriptReplyBytes or more to the view's transport, which
// keeps it under `ticket`; nothing for a smaller reply, or one holding a "__proto__" member
// (a script literal would make that member the object's prototype, JSON.parse does not).
// The engine reads the script's argument as it reads JSON, so its size is what counts: an
// array of objects sharing one member list is written as that list and one row of values per
// object, a value equal to the one above it only marked. The transport rebuilds what
// encode_reply's text would have given, members in the same order.
std::optional<std::string> settle_script(const dispatch::Reply& reply, std::string_view ticket);
// The same for a streamed reply: the script settle_script makes of its value built.
std::optional<std::string> settle_script(const dispatch::StreamedReply& reply, std::string_view ticket);

// What the same script hands the transport, as JSON text: the box {"t": "", "r": …, "s": …}
// that the page channel carries whole (its ticket is the call's own number there).
std::optional<std::string> settle_box(const dispatch::Reply& reply);
std::optional<std::string> settle_box(const dispatch::StreamedReply& reply);

// Error texts of the bridge itself.
std::string command_not_found(std::string_view cmd);
std::string not_allowed_by_acl(std::string_view cmd);
std::string not_available_yet(std::string_view cmd);

// JSON text safe to paste into a script (non-ASCII escaped, invalid UTF-8 replaced).
std::string to_script_json(const nlohmann::ordered_json& value);

// The document-start script that installs window.__VELTO__ for the view of `label`; its
// messages carry `sender_key`.
std::string transport_script(std::string_view label, std::string_view sender_key);
// The script that hands one event to the view's transport.
std::string deliver_script(std::string_view event, const nlohmann::ordered_json& payload);
// The same event as the page channel carries it: the JSON text of [event, payload].
std::string event_text(std::string_view event, const nlohmann::ordered_json& payload);

}  // namespace velto::app::bridge
