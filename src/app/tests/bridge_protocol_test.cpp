#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

#include "bridge/acl.hpp"
#include "bridge/plugins.hpp"
#include "bridge/protocol.hpp"
#include "bridge/store_operations.hpp"
#include "core/version.hpp"

namespace {

using namespace velto::shell;
using nlohmann::json;
using nlohmann::ordered_json;

TEST(BridgeMessage, ReadsCommandAndArguments) {
    auto call = parse_bridge_message(R"({"cmd":"get_setting","args":{"key":"theme"}})");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->cmd, "get_setting");
    EXPECT_EQ(call->args, json({{"key", "theme"}}));

    // Absent or null arguments are an empty object; a non-object is passed on for the
    // command's own reader to judge.
    EXPECT_EQ(parse_bridge_message(R"({"cmd":"x"})")->args, json::object());
    EXPECT_EQ(parse_bridge_message(R"({"cmd":"x","args":null})")->args, json::object());
    EXPECT_EQ(parse_bridge_message(R"({"cmd":"x","args":[1]})")->args, json::array({1}));
}

TEST(BridgeMessage, MalformedMessagesAreRefused) {
    for (const char* text : {"", "not json", "[]", "\"cmd\"", "null", "{}", R"({"cmd":1})", R"({"cmd":null})",
                             R"({"command":"x"})", R"({"cmd":"x")"}) {
        auto call = parse_bridge_message(text);
        ASSERT_FALSE(call) << text;
        EXPECT_EQ(call.error(), "Malformed bridge message") << text;
    }
}

TEST(BridgeMessage, LoneSurrogatesReachTheCommandAsReplacementCharacters) {
    struct Case {
        const char* text;
        const char* value;  // UTF-8
    } cases[] = {
        {R"({"cmd":"set_setting","args":{"key":"k","value":"a\ud800b"}})", "a\xEF\xBF\xBD" "b"},
        {R"({"cmd":"set_setting","args":{"key":"k","value":"\udc00"}})", "\xEF\xBF\xBD"},
        {R"({"cmd":"set_setting","args":{"key":"k","value":"\ud800\ud800\udc00"}})", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
        {R"({"cmd":"set_setting","args":{"key":"k","value":"x\ud83d\ude00y"}})", "x\xF0\x9F\x98\x80y"},
    };
    for (const auto& c : cases) {
        auto call = parse_bridge_message(c.text);
        ASSERT_TRUE(call) << c.text << ": " << call.error();
        EXPECT_EQ(call->args["value"], c.value) << c.text;
    }
}

TEST(BridgeMessage, ATextNestedTooDeepGetsTheDepthError) {
    auto nested = [](int levels) {
        return R"({"cmd":"set_setting","args":{"key":"k","value":)" + std::string(levels, '[') + std::string(levels, ']') + "}}";
    };
    EXPECT_TRUE(parse_bridge_message(nested(500)));
    auto deep = parse_bridge_message(nested(600));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error(), "JSON text is nested deeper than 512 levels");
    // Also when the deep text would not have been valid anyway.
    auto cut = parse_bridge_message(R"({"cmd":"x","args":)" + std::string(100000, '['));
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error(), "JSON text is nested deeper than 512 levels");
}

TEST(BridgeMessage, ReadsTheSenderKey) {
    EXPECT_EQ(parse_bridge_message(R"({"key":"k1","cmd":"x","args":{}})")->key, "k1");
    // Absent or not text: no key, which the shell answers as a message from elsewhere.
    EXPECT_EQ(parse_bridge_message(R"({"cmd":"x"})")->key, "");
    EXPECT_EQ(parse_bridge_message(R"({"cmd":"x","key":5})")->key, "");
}

TEST(BridgeMessage, SenderKeysAreFreshHexadecimalTexts) {
    std::string a = new_sender_key(), b = new_sender_key();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
    EXPECT_NE(a, b);
}

TEST(BridgeMessage, PluginNamesSplitAtTheBar) {
    auto op = split_plugin_command("plugin:window|is_focused");
    ASSERT_TRUE(op);
    EXPECT_EQ(op->plugin, "window");
    EXPECT_EQ(op->operation, "is_focused");
    for (const char* cmd : {"get_setting", "plugin:window", "plugin:|x", "plugin:window|", "Plugin:window|show"})
        EXPECT_FALSE(split_plugin_command(cmd)) << cmd;
}

TEST(BridgeReply, EncodesBothOutcomes) {
    using velto::dispatch::Reply;
    EXPECT_EQ(json::parse(encode_reply(Reply(ordered_json{{"b", 1}, {"a", 2}}))),
              json({{"ok", true}, {"value", {{"b", 1}, {"a", 2}}}}));
    EXPECT_EQ(encode_reply(Reply(nullptr)), R"({"ok":true,"value":null})");
    EXPECT_EQ(encode_reply(Reply(std::unexpected(ordered_json("Main window not found")))),
              R"({"ok":false,"error":"Main window not found"})");
    // Member order of a result is kept as the body built it.
    EXPECT_EQ(encode_reply(Reply(ordered_json{{"success", true}, {"message", "m"}})),
              R"({"ok":true,"value":{"success":true,"message":"m"}})");
}

// The reply writer is its own; the page must see what the general writer made of each value.
TEST(BridgeReply, WritesEveryValueAsTheGeneralWriterDoes) {
    using velto::dispatch::Reply;
    const std::vector<std::string> texts = {
        "", "plain", "quote \" and \\ backslash", "\b\f\n\r\t", std::string("nul \0 in", 9), "\x01\x1F\x7F",
        "caf\xC3\xA9", "\xE2\x80\xA8\xE2\x80\xA9", "\xEF\xBF\xBF", "\xF0\x9F\x98\x80 astral", "\xF4\x8F\xBF\xBF",
        // invalid UTF-8: a stray tail, cut sequences, overlong forms, encoded surrogates, past U+10FFFF
        "a\xFF" "b", "\x80", "x\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xC0\xAF", "\xE0\x80\xAF", "\xF0\x80\x80\xAF",
        "\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "ok \xC3\xA9 then \xC3( bad",
    };
    std::vector<ordered_json> values;
    for (const auto& t : texts) {
        values.push_back(ordered_json(t));
        values.push_back(ordered_json{{t, t}});  // as a member name too
    }
    for (double d : {0.0, -0.0, 0.1, 120.0, 120.5, -3.25, 1e21, 1e-7, 1.7976931348623157e308, 5e-324,
                     std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        values.push_back(ordered_json(d));
    for (std::int64_t i : {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int64_t>::max()})
        values.push_back(ordered_json(i));
    values.push_back(ordered_json(std::numeric_limits<std::uint64_t>::max()));
    values.push_back(ordered_json(nullptr));
    values.push_back(ordered_json(true));
    values.push_back(ordered_json(false));
    values.push_back(ordered_json::array());
    values.push_back(ordered_json::object());
    values.push_back(ordered_json::parse(R"({"z":1,"a":[1,{"b":null,"c":[[],{}]},"x"],"m":{"k":-2.5}})"));
    for (const auto& v : values) {
        EXPECT_EQ(encode_reply(Reply(v)), "{\"ok\":true,\"value\":" + to_script_json(v) + "}") << v.dump();
        EXPECT_EQ(encode_reply(Reply(std::unexpected(v))), "{\"ok\":false,\"error\":" + to_script_json(v) + "}");
    }
}

TEST(BridgeReply, ScriptJsonIsAsciiAndSurvivesBadUtf8) {
    EXPECT_EQ(to_script_json(ordered_json("caf\xC3\xA9 \xE2\x80\xA8")), R"("caf\u00e9 \u2028")");
    EXPECT_EQ(to_script_json(ordered_json(std::string("a\xFF" "b"))), R"("a\ufffdb")");
    EXPECT_EQ(to_script_json(ordered_json("</script>")), R"("</script>")");
}

TEST(BridgeScripts, EventDeliveryQuotesNameAndPayload) {
    EXPECT_EQ(deliver_script("macro-execution-started", ordered_json{{"id", "a\"b"}}),
              R"(window.__VELTO__ && window.__VELTO__.deliver("macro-execution-started", {"id":"a\"b"});)");
    EXPECT_NE(transport_script("main\"x", "k").find(R"(var label = "main\"x";)"), std::string::npos);
    EXPECT_NE(transport_script("main", "k").find(R"({"name":"Velto","version":")" + std::string(velto::kVersion) +
                                                 R"(","identifier":"com.velto.app"})"),
              std::string::npos);
    EXPECT_NE(transport_script("main", "0123abcd").find(R"(var key = stringify("0123abcd");)"), std::string::npos);
}

TEST(BridgeErrors, Texts) {
    EXPECT_EQ(command_not_found("nope"), "Command nope not found");
    EXPECT_EQ(not_allowed_by_acl("plugin:window|set_size"), "Command plugin:window|set_size not allowed by ACL");
    EXPECT_EQ(not_available_yet("plugin:menu|new"), "Command plugin:menu|new is not available yet");
}

TEST(Acl, GrantsTheListedOperationsToTheFourWindows) {
    EXPECT_EQ(granted_operations().size(), 114u);
    for (auto label : {"main", "macro-overlay", "recording-countdown", "recording-panel"}) {
        for (auto cmd : {"plugin:app|version", "plugin:event|emit_to", "plugin:window|start_dragging",
                         "plugin:window|is_focused", "plugin:store|get_store", "plugin:dialog|open",
                         "plugin:tray|set_tooltip", "plugin:resources|close", "plugin:menu|set_as_help_menu_for_nsapp"})
            EXPECT_EQ(check_access(cmd, label), Access::Granted) << cmd << " from " << label;
    }
}

TEST(Acl, RefusesEverythingElse) {
    struct Case {
        const char* cmd;
        const char* label;
    } cases[] = {
        {"plugin:window|set_size", "main"},          // changes a window
        {"plugin:window|set_always_on_top", "macro-overlay"},
        {"plugin:window|set_title", "main"},
        {"plugin:window|destroy", "main"},
        {"plugin:global-shortcut|register", "main"},  // plug-ins without grants
        {"plugin:sql|execute", "main"},
        {"plugin:updater|check", "main"},
        {"plugin:window|show", "other-window"},       // not one of ours
        {"plugin:window|show", ""},
        {"plugin:Window|show", "main"},               // case matters
        {"plugin:window|show ", "main"},
        {"plugin:window", "main"},
        {"plugin:", "main"},
    };
    for (const auto& c : cases) EXPECT_EQ(check_access(c.cmd, c.label), Access::Refused) << c.cmd << " " << c.label;
}

TEST(Acl, CloseHandlingBelongsToTheBridge) {
    EXPECT_EQ(check_access("plugin:window|set_close_handled", "main"), Access::Internal);
    EXPECT_EQ(check_access("plugin:window|confirm_close", "recording-panel"), Access::Internal);
}

// A name listed twice would leave one of its rows unreachable, whichever handler it holds.
TEST(PluginTables, NameEachPluginAndOperationOnce) {
    std::set<std::string_view> plugin_names;
    for (const Plugin& plugin : plugins()) {
        EXPECT_TRUE(plugin_names.insert(plugin.name).second) << plugin.name;
        EXPECT_FALSE(plugin.operations.empty()) << plugin.name;
        std::set<std::string_view> names;
        for (const Operation& op : plugin.operations)
            EXPECT_TRUE(names.insert(op.name).second) << plugin.name << "|" << op.name;
    }
}

TEST(PluginTables, EveryStoreOperationIsGrantedAndRouted) {
    const Plugin* store = find_plugin("store");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->operations.size(), kStoreOperations.size());
    for (auto op : kStoreOperations) {
        const Operation* row = find_operation(*store, op);
        ASSERT_NE(row, nullptr) << op;
        EXPECT_NE(row->run, nullptr) << op;
        EXPECT_EQ(check_access("plugin:store|" + std::string(op), "main"), Access::Granted) << op;
    }
    EXPECT_FALSE(is_store_operation("compact"));
    EXPECT_EQ(check_access("plugin:store|compact", "main"), Access::Refused);
}

}  // namespace
