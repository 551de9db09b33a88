#include <gtest/gtest.h>

#include "bridge/acl.hpp"
#include "bridge/protocol.hpp"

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

TEST(BridgeReply, ScriptJsonIsAsciiAndSurvivesBadUtf8) {
    EXPECT_EQ(to_script_json(ordered_json("caf\xC3\xA9 \xE2\x80\xA8")), R"("caf\u00e9 \u2028")");
    EXPECT_EQ(to_script_json(ordered_json(std::string("a\xFF" "b"))), R"("a\ufffdb")");
    EXPECT_EQ(to_script_json(ordered_json("</script>")), R"("</script>")");
}

TEST(BridgeScripts, EventDeliveryQuotesNameAndPayload) {
    EXPECT_EQ(deliver_script("macro-execution-started", ordered_json{{"id", "a\"b"}}),
              R"(window.__VELTO__ && window.__VELTO__.deliver("macro-execution-started", {"id":"a\"b"});)");
    EXPECT_NE(transport_script("main\"x").find(R"(var label = "main\"x";)"), std::string::npos);
    EXPECT_NE(transport_script("main").find(R"({"name":"Velto","version":"0.3.0","identifier":"com.velto.app"})"),
              std::string::npos);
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

}  // namespace
