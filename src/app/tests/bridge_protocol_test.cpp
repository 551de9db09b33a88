/*
 * Exercises the bridge between a web page and the shell: parsing a message and its sender key,
 * writing replies, events and the transport script, and deciding which commands a window may call.
 * Small replies are checked as JSON text. Large ones take a second route, where settle_script
 * turns the reply into a script that the page runs first, and an answer carrying just a ticket
 * follows. The Transport class plays both steps in a JavaScriptCore context and compares the
 * outcome with what JSON.parse makes of the text. The last tests feed records row by row through
 * StreamedReply and hold its output to that of the equal value built in full.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "app/bridge/acl.hpp"
#include "app/bridge/plugins.hpp"
#include "app/bridge/protocol.hpp"
#include "app/bridge/store_operations.hpp"
#include "core/version.hpp"

#include <jsc/jsc.h>

namespace {

using namespace velto::app;
using nlohmann::json;
using nlohmann::ordered_json;

TEST(BridgeMessage, ReadsCommandAndArguments) {
    auto call = bridge::parse_bridge_message(R"({"cmd":"get_setting","args":{"key":"theme"}})");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->cmd, "get_setting");
    EXPECT_EQ(call->args, json({{"key", "theme"}}));

    // Absent or null arguments are an empty object; a non-object is passed on for the
    // command's own reader to judge.
    EXPECT_EQ(bridge::parse_bridge_message(R"({"cmd":"x"})")->args, json::object());
    // An explicit null is treated like a missing member, so a command's reader has one empty form
    // to handle instead of two.
    EXPECT_EQ(bridge::parse_bridge_message(R"({"cmd":"x","args":null})")->args, json::object());
    EXPECT_EQ(bridge::parse_bridge_message(R"({"cmd":"x","args":[1]})")->args, json::array({1}));
}

// The refusals cover an empty text, broken JSON, valid JSON that is not an object, a missing or
// non-text cmd, and an object whose closing brace is absent. One fixed error text answers them
// all.
TEST(BridgeMessage, MalformedMessagesAreRefused) {
    for (const char* text : {"", "not json", "[]", "\"cmd\"", "null", "{}", R"({"cmd":1})", R"({"cmd":null})",
                             R"({"command":"x"})", R"({"cmd":"x")"}) {
        auto call = bridge::parse_bridge_message(text);
        ASSERT_FALSE(call) << text;
        EXPECT_EQ(call.error(), "Malformed bridge message") << text;
    }
}

TEST(BridgeMessage, LoneSurrogatesReachTheCommandAsReplacementCharacters) {
    struct Case {
        const char* text;
        const char* value;  // UTF-8
    } cases[] = {
        {R"({"cmd":"set_setting","args":{"key":"k","value":"a\ud800b"}})",
         "a\xEF\xBF\xBD"
         "b"},
        {R"({"cmd":"set_setting","args":{"key":"k","value":"\udc00"}})", "\xEF\xBF\xBD"},
        {R"({"cmd":"set_setting","args":{"key":"k","value":"\ud800\ud800\udc00"}})", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
        {R"({"cmd":"set_setting","args":{"key":"k","value":"x\ud83d\ude00y"}})", "x\xF0\x9F\x98\x80y"},
    };
    for (const auto& c : cases) {
        auto call = bridge::parse_bridge_message(c.text);
        // The message operands are evaluated only when the assertion fails, so error() is not
        // called on a result that holds a value.
        ASSERT_TRUE(call) << c.text << ": " << call.error();
        EXPECT_EQ(call->args["value"], c.value) << c.text;
    }
}

TEST(BridgeMessage, ATextNestedTooDeepGetsTheDepthError) {
    // The two enclosing objects count as levels as well: 500 brackets make 502 levels, under the
    // limit of 512, and 600 make 602, over it.
    auto nested = [](int levels) {
        return R"({"cmd":"set_setting","args":{"key":"k","value":)" + std::string(levels, '[') + std::string(levels, ']') +
               "}}";
    };
    EXPECT_TRUE(bridge::parse_bridge_message(nested(500)));
    auto deep = bridge::parse_bridge_message(nested(600));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error(), "JSON text is nested deeper than 512 levels");
    // Also when the deep text would not have been valid anyway.
    auto cut = bridge::parse_bridge_message(R"({"cmd":"x","args":)" + std::string(100000, '['));
    ASSERT_FALSE(cut);
    // This text is both too deep and never closed. The depth error must win over "Malformed bridge
    // message", so the sender learns of the limit.
    EXPECT_EQ(cut.error(), "JSON text is nested deeper than 512 levels");
}

// The sender key stands at the top level beside cmd and has nothing to do with a "key" inside
// args, which belongs to the command.
TEST(BridgeMessage, ReadsTheSenderKey) {
    EXPECT_EQ(bridge::parse_bridge_message(R"({"key":"k1","cmd":"x","args":{}})")->key, "k1");
    // Absent or not text: no key, which the shell answers as a message from elsewhere.
    EXPECT_EQ(bridge::parse_bridge_message(R"({"cmd":"x"})")->key, "");
    EXPECT_EQ(bridge::parse_bridge_message(R"({"cmd":"x","key":5})")->key, "");
}

// Thirty-two lowercase hexadecimal digits hold 128 bits, so two calls in a row giving the same
// text would mean the key is not drawn anew each time.
TEST(BridgeMessage, SenderKeysAreFreshHexadecimalTexts) {
    std::string a = bridge::new_sender_key(), b = bridge::new_sender_key();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
    EXPECT_NE(a, b);
}

// A split needs the exact lowercase prefix, a bar, and a non-empty name on each side of it. The
// refused names break one of these conditions each, and a plain command such as get_setting also
// yields nothing, which tells it apart from a plug-in operation.
TEST(BridgeMessage, PluginNamesSplitAtTheBar) {
    auto op = bridge::split_plugin_command("plugin:window|is_focused");
    ASSERT_TRUE(op);
    EXPECT_EQ(op->plugin, "window");
    EXPECT_EQ(op->operation, "is_focused");
    for (const char* cmd : {"get_setting", "plugin:window", "plugin:|x", "plugin:window|", "Plugin:window|show"})
        EXPECT_FALSE(bridge::split_plugin_command(cmd)) << cmd;
}

TEST(BridgeReply, EncodesBothOutcomes) {
    using velto::dispatch::Reply;
    // Parsing into json, whose objects are sorted by name, makes this check blind to member order.
    // Order is checked on the raw text further down.
    EXPECT_EQ(json::parse(bridge::encode_reply(Reply(ordered_json{{"b", 1}, {"a", 2}}))),
              json({{"ok", true}, {"value", {{"b", 1}, {"a", 2}}}}));
    // A null result still gets its "value" member; it is not left out.
    EXPECT_EQ(bridge::encode_reply(Reply(nullptr)), R"({"ok":true,"value":null})");
    EXPECT_EQ(bridge::encode_reply(Reply(std::unexpected(ordered_json("Main window not found")))),
              R"({"ok":false,"error":"Main window not found"})");
    // Member order of a result is kept as the body built it.
    EXPECT_EQ(bridge::encode_reply(Reply(ordered_json{{"success", true}, {"message", "m"}})),
              R"({"ok":true,"value":{"success":true,"message":"m"}})");
}

// The reply writer is its own; the page must see what the general writer made of each value.
TEST(BridgeReply, WritesEveryValueAsTheGeneralWriterDoes) {
    using velto::dispatch::Reply;
    // The text with a NUL is built with an explicit length, because construction from a bare
    // pointer would stop at the first zero byte. Its length of 9 also takes in the literal's own
    // terminator, so one NUL sits in the middle and one at the end.
    const std::vector<std::string> texts = {
        "",
        "plain",
        "quote \" and \\ backslash",
        "\b\f\n\r\t",
        std::string("nul \0 in", 9),
        "\x01\x1F\x7F",
        "caf\xC3\xA9",
        "\xE2\x80\xA8\xE2\x80\xA9",
        "\xEF\xBF\xBF",
        "\xF0\x9F\x98\x80 astral",
        "\xF4\x8F\xBF\xBF",
        // invalid UTF-8: a stray tail, cut sequences, overlong forms, encoded surrogates, past U+10FFFF
        "a\xFF"
        "b",
        "\x80",
        "x\xC3",
        "\xE2\x82",
        "\xF0\x9F\x98",
        "\xC0\xAF",
        "\xE0\x80\xAF",
        "\xF0\x80\x80\xAF",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF8\x88\x80\x80\x80",
        "ok \xC3\xA9 then \xC3( bad",
    };
    std::vector<ordered_json> values;
    for (const auto& t : texts) {
        values.push_back(ordered_json(t));
        values.push_back(ordered_json{{t, t}});  // as a member name too
    }
    // These include negative zero, the largest finite double and the smallest subnormal one. NaN
    // and infinity have no JSON form, and the library writes them as null.
    for (double d : {0.0, -0.0, 0.1, 120.0, 120.5, -3.25, 1e21, 1e-7, 1.7976931348623157e308, 5e-324,
                     std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        values.push_back(ordered_json(d));
    for (std::int64_t i : {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int64_t>::max()})
        values.push_back(ordered_json(i));
    // This value does not fit a signed 64-bit integer, so it takes the library's separate unsigned
    // number type.
    values.push_back(ordered_json(std::numeric_limits<std::uint64_t>::max()));
    values.push_back(ordered_json(nullptr));
    values.push_back(ordered_json(true));
    values.push_back(ordered_json(false));
    values.push_back(ordered_json::array());
    values.push_back(ordered_json::object());
    // Here "z" precedes "a", so a writer that sorted members would be caught, and the empty
    // containers are met inside an array too.
    values.push_back(ordered_json::parse(R"({"z":1,"a":[1,{"b":null,"c":[[],{}]},"x"],"m":{"k":-2.5}})"));
    for (const auto& v : values) {
        // The expected text is the fixed envelope around the general writer's output, so the two
        // must agree byte for byte and not merely parse to equal values. The same values then go
        // through the error side, where the envelope differs.
        EXPECT_EQ(bridge::encode_reply(Reply(v)), "{\"ok\":true,\"value\":" + bridge::to_script_json(v) + "}") << v.dump();
        EXPECT_EQ(bridge::encode_reply(Reply(std::unexpected(v))),
                  "{\"ok\":false,\"error\":" + bridge::to_script_json(v) + "}");
    }
}

TEST(BridgeReply, ScriptJsonIsAsciiAndSurvivesBadUtf8) {
    EXPECT_EQ(bridge::to_script_json(ordered_json("caf\xC3\xA9 \xE2\x80\xA8")), R"("caf\u00e9 \u2028")");
    EXPECT_EQ(bridge::to_script_json(ordered_json(std::string("a\xFF"
                                                              "b"))),
              R"("a\ufffdb")");
    // Only what JSON and plain ASCII require is escaped, so angle brackets and the slash come
    // through as they are.
    EXPECT_EQ(bridge::to_script_json(ordered_json("</script>")), R"("</script>")");
}

TEST(BridgeScripts, EventDeliveryQuotesNameAndPayload) {
    // The leading test of window.__VELTO__ turns the script into a no-op in a page where the
    // transport has not been set up. Name and payload are both written as JSON, so a quote inside
    // either cannot end the literal early.
    EXPECT_EQ(bridge::deliver_script("macro-execution-started", ordered_json{{"id", "a\"b"}}),
              R"(window.__VELTO__ && window.__VELTO__.deliver("macro-execution-started", {"id":"a\"b"});)");
    // A quote in the label must arrive escaped, since the label is written straight into script
    // source.
    EXPECT_NE(bridge::transport_script("main\"x", "k").find(R"(var label = "main\"x";)"), std::string::npos);
    // The version is taken from kVersion, so raising the version needs no change here, while the
    // name and identifier are fixed texts.
    EXPECT_NE(bridge::transport_script("main", "k")
                  .find(R"({"name":"Velto","version":")" + std::string(velto::core::kVersion) +
                        R"(","identifier":"com.velto.app"})"),
              std::string::npos);
    EXPECT_NE(bridge::transport_script("main", "0123abcd").find(R"(var key = stringify("0123abcd");)"), std::string::npos);
}

// The texts are compared whole, and the command appears in them exactly as it was called, with its
// "plugin:" prefix.
TEST(BridgeErrors, Texts) {
    EXPECT_EQ(bridge::command_not_found("nope"), "Command nope not found");
    EXPECT_EQ(bridge::not_allowed_by_acl("plugin:window|set_size"), "Command plugin:window|set_size not allowed by ACL");
    EXPECT_EQ(bridge::not_available_yet("plugin:menu|new"), "Command plugin:menu|new is not available yet");
}

TEST(Acl, GrantsTheListedOperationsToTheFourWindows) {
    // The total is pinned, so granting or withdrawing an operation means changing this number too.
    // The loops below only sample nine commands from each of the four windows, 36 checks in all.
    EXPECT_EQ(bridge::granted_operations().size(), 114u);
    for (auto label : {"main", "macro-overlay", "recording-countdown", "recording-panel"}) {
        for (auto cmd : {"plugin:app|version", "plugin:event|emit_to", "plugin:window|start_dragging",
                         "plugin:window|is_focused", "plugin:store|get_store", "plugin:dialog|open",
                         "plugin:tray|set_tooltip", "plugin:resources|close", "plugin:menu|set_as_help_menu_for_nsapp"})
            EXPECT_EQ(bridge::check_access(cmd, label), bridge::Access::Granted) << cmd << " from " << label;
    }
}

TEST(Acl, RefusesEverythingElse) {
    // Access depends on the command and the label together. Names are matched exactly: a capital
    // letter, a trailing space or a missing operation is enough for a refusal.
    struct Case {
        const char* cmd;
        const char* label;
    } cases[] = {
        {"plugin:window|set_size", "main"},  // changes a window
        {"plugin:window|set_always_on_top", "macro-overlay"},
        {"plugin:window|set_title", "main"},
        {"plugin:window|destroy", "main"},
        {"plugin:global-shortcut|register", "main"},  // plug-ins without grants
        {"plugin:sql|execute", "main"},
        {"plugin:updater|check", "main"},
        {"plugin:window|show", "other-window"},  // not one of ours
        {"plugin:window|show", ""},
        {"plugin:Window|show", "main"},  // case matters
        {"plugin:window|show ", "main"},
        {"plugin:window", "main"},
        {"plugin:", "main"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bridge::check_access(c.cmd, c.label), bridge::Access::Refused) << c.cmd << " " << c.label;
}

TEST(Acl, CloseHandlingAndThePagesSchemeBelongToTheBridge) {
    // Internal is a third verdict beside Granted and Refused, so code that asks check_access
    // cannot treat the answer as a yes or no.
    EXPECT_EQ(bridge::check_access("plugin:window|set_close_handled", "main"), bridge::Access::Internal);
    EXPECT_EQ(bridge::check_access("plugin:window|confirm_close", "recording-panel"), bridge::Access::Internal);
    EXPECT_EQ(bridge::check_access("plugin:app|set_theme", "macro-overlay"), bridge::Access::Internal);
}

// A name listed twice would leave one of its rows unreachable, whichever handler it holds.
TEST(PluginTables, NameEachPluginAndOperationOnce) {
    std::set<std::string_view> plugin_names;
    for (const bridge::Plugin& plugin : bridge::plugins()) {
        // The second member of insert's result is false when the name was already there, which is
        // how a duplicate shows.
        EXPECT_TRUE(plugin_names.insert(plugin.name).second) << plugin.name;
        EXPECT_FALSE(plugin.operations.empty()) << plugin.name;
        // The set starts empty for each plug-in, so two plug-ins may share an operation name but
        // one may not list it twice.
        std::set<std::string_view> names;
        for (const bridge::Operation& op : plugin.operations)
            EXPECT_TRUE(names.insert(op.name).second) << plugin.name << "|" << op.name;
    }
}

TEST(PluginTables, EveryStoreOperationIsGrantedAndRouted) {
    const bridge::Plugin* store = bridge::find_plugin("store");
    ASSERT_NE(store, nullptr);
    // Equal sizes, together with every listed name being found in the loop, mean the table has no
    // row beyond the list, as long as names are distinct on both sides.
    EXPECT_EQ(store->operations.size(), bridge::kStoreOperations.size());
    for (auto op : bridge::kStoreOperations) {
        const bridge::Operation* row = bridge::find_operation(*store, op);
        ASSERT_NE(row, nullptr) << op;
        EXPECT_NE(row->run, nullptr) << op;
        EXPECT_EQ(bridge::check_access("plugin:store|" + std::string(op), "main"), bridge::Access::Granted) << op;
    }
    // An operation outside the list must fail both ways: it is not a store operation, and the
    // access check refuses it.
    EXPECT_FALSE(bridge::is_store_operation("compact"));
    EXPECT_EQ(bridge::check_access("plugin:store|compact", "main"), bridge::Access::Refused);
}

}  // namespace

// ---- large replies through the transport itself -------------------------------------

namespace large {

using velto::dispatch::Reply;

// The transport in a bare engine, with a message handler that answers whatever the test
// puts in `answer`.
class Transport {
public:
    // The order of the scripts matters. A bare engine has no window or webkit object, so both are
    // made before the transport script runs. The comparer defined last returns "" for equal values
    // and otherwise the path of the first difference, for example "value.actions.5.position_x: -0
    // is not 0".
    Transport() : context_(jsc_context_new()) {
        run("var window = globalThis; var answer = null;"
            "window.webkit = { messageHandlers: { velto: { postMessage: function () { return Promise.resolve(answer); } } } };");
        run(bridge::transport_script("main", "k"));
        // Equal as the page sees values: members in order, the same prototype, numbers by
        // Object.is (so 0 and -0 differ), and no object reached twice (two equal objects
        // in the text are two objects).
        run(R"JS(
          var show = function (v) { return Object.is(v, -0) ? '-0' : typeof v === 'string' ? JSON.stringify(v) : String(v); };
          var same = function (a, b, where, seen) {
            if (typeof a !== 'object' || a === null || typeof b !== 'object' || b === null)
              return Object.is(a, b) ? '' : where + ': ' + show(a) + ' is not ' + show(b);
            if (seen.has(a)) return where + ': reached twice';
            seen.add(a);
            if (Object.getPrototypeOf(a) !== Object.getPrototypeOf(b)) return where + ': another prototype';
            var ka = Object.keys(a), kb = Object.keys(b);
            if (ka.join('\u0001') !== kb.join('\u0001')) return where + ': members ' + ka.join() + ' are not ' + kb.join();
            for (var i = 0; i < ka.length; i++) {
              var d = same(a[ka[i]], b[ka[i]], where + '.' + ka[i], seen);
              if (d) return d;
            }
            return '';
          };)JS");
    }
    ~Transport() { g_object_unref(context_); }

    // What the page's invoke settles with when the shell runs `script` and then answers the
    // message with `answer`, beside what JSON.parse makes of `text`: "" when they are equal.
    std::string compare(const std::string& script, const std::string& answer, const std::string& text) {
        set("answer", answer);
        set("expected", text);
        // The script runs before invoke is called, so the value is already held under its ticket
        // when the answer naming that ticket arrives. It must evaluate to true; anything else, an
        // exception text included, is reported as the failure.
        std::string kept = run(script);
        if (kept != "true") return "the transport did not take the script: " + kept;
        run(R"JS(
          var outcome = 'unsettled';
          window.__VELTO__.invoke('get_macro_with_actions', {}).then(
            function (v) { outcome = same(v, JSON.parse(expected).value, 'value', new Set()); },
            function (e) { outcome = same(e, JSON.parse(expected).error, 'error', new Set()); });)JS");
        // Promise callbacks run only after the script that registered them has finished, so the
        // outcome is read by a separate evaluation. It reads "unsettled" when neither callback
        // ran, and resetting it on each call keeps an earlier result from being taken for this
        // one.
        return run("outcome");
    }

    // Evaluates code in the shared global scope, so a var from one call is visible to the next.
    // The result comes back as text, with a thrown error turned into a text starting with
    // "exception: ".
    std::string run(const std::string& code) {
        JSCValue* value = jsc_context_evaluate(context_, code.data(), static_cast<gssize>(code.size()));
        std::string out;
        // The message is copied before the exception is cleared, because the context owns the
        // exception. Left uncleared, it would be found again by the next call and blamed on
        // innocent code.
        if (JSCException* e = jsc_context_get_exception(context_)) {
            out = std::string("exception: ") + jsc_exception_get_message(e);
            jsc_context_clear_exception(context_);
        } else {
            // The string is newly allocated for the caller, so it is copied and then freed with
            // g_free.
            char* s = jsc_value_to_string(value);
            out = s;
            g_free(s);
        }
        g_object_unref(value);
        return out;
    }

private:
    // Hands the text to the engine as a string value instead of pasting it into script source, so
    // it needs no quoting, and passing the length keeps any zero bytes. The local references are
    // dropped once the global holds the value.
    void set(const char* name, const std::string& text) {
        GBytes* bytes = g_bytes_new(text.data(), text.size());
        JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
        jsc_context_set_value(context_, name, value);
        g_object_unref(value);
        g_bytes_unref(bytes);
    }

    JSCContext* context_;
};

// A reply containing this text reaches the size at which settle_script produces a script, whatever
// else it holds, so small structures can be tested on the large route.
const std::string kPad(bridge::kScriptReplyBytes, 'x');

// Rows the way the macro list has them, with the texts that need care on the way: quotes,
// backslashes, line and paragraph separators, NUL, an escape written as text, bytes that are
// not UTF-8, "__proto__" as a value; runs of equal values, and equal values that are not one
// value to the page (0 and -0, 1 and 1.0, two equal objects).
ordered_json tricky_rows(int count) {
    const std::string texts[] = {"say \"hi\"",
                                 "C:\\temp\\",
                                 "line\xE2\x80\xA8next\xE2\x80\xA9",
                                 std::string("nul\0end", 7),
                                 "\\ud800 as text",
                                 "bad \xED\xA0\x80 bytes",
                                 "__proto__",
                                 "caf\xC3\xA9 \xF0\x9F\x98\x80"};
    ordered_json rows = ordered_json::array();
    for (int i = 0; i < count; ++i) {
        ordered_json row = ordered_json::object();
        row["id"] = "a-" + std::to_string(i);
        row["macro_id"] = "m";
        // Each text stays for three rows and the list starts over after 24. Every eighth row adds
        // a NUL, which breaks a run: rows 6, 7 and 8 all use the third text, but row 7 differs by
        // that one byte.
        row["parameters"] = texts[(i / 3) % 8] + (i % 8 == 7 ? std::string(1, '\0') : "");
        // Rows 0 to 7 give null, null, 0, 0, null, null, 1, 1, so short runs of equal values
        // alternate with changes of type.
        row["repeat_count"] = i % 4 < 2 ? ordered_json(nullptr) : ordered_json(i / 4);
        // The JSON library's == calls -0.0 and 0.0 equal, so detecting repeats by that comparison
        // alone would lose the sign that the page can see.
        row["position_x"] = (i % 5 == 0) ? ordered_json(-0.0) : (i % 5 == 1 ? ordered_json(0.0) : ordered_json(1));
        row["position_y"] = (i % 2) ? ordered_json(1.0) : ordered_json(1);
        row["is_enabled"] = i % 7 != 0;
        // Each row gets its own object with equal content. Sharing one object between rows would
        // be visible to the page, since changing one would change the others.
        row["graph"] = ordered_json{{"x", 1}, {"list", {1, 2}}};
        // Names that look like array indexes are listed first and in ascending order by
        // JavaScript, however they were inserted, so "0" and "1" come before "id" on the page.
        row["1"] = "one";
        row["0"] = "zero";
        rows.push_back(std::move(row));
    }
    return rows;
}

TEST(LargeReply, SmallRepliesAndProtoMembersGoAsText) {
    EXPECT_FALSE(bridge::settle_script(Reply(ordered_json{{"a", std::string(1000, 'x')}}), "1"));
    // In an object literal a "__proto__" member sets the prototype, whereas JSON.parse makes an
    // ordinary member of it. A reply with such a member name therefore yields no script even
    // though it is large enough.
    ordered_json proto = {{"pad", kPad}, {"settings", {{"__proto__", "x"}}}};
    EXPECT_FALSE(bridge::settle_script(Reply(proto), "1"));
    // As a value the same text has no special meaning, so this reply still goes as a script.
    EXPECT_TRUE(bridge::settle_script(Reply(ordered_json{{"pad", kPad}, {"text", "__proto__"}}), "1"));
}

TEST(LargeReply, ArrivesAsTheTextWouldHaveGivenIt) {
    struct Case {
        const char* name;
        Reply reply;
    };
    // Fifteen rows and then a string: neither the number of objects nor the last element suits a
    // table.
    ordered_json fewer_rows = tricky_rows(15);
    fewer_rows.push_back(kPad);
    ordered_json mixed_members = tricky_rows(40);
    // Row 20 lacks one member, and row 30 has just two, in the opposite order, so the rows of this
    // list do not share one set of members.
    mixed_members[20].erase("graph");
    mixed_members[30] = ordered_json{{"macro_id", "m"}, {"id", "swapped"}};
    // Twenty objects of one shape, each holding twenty rows of another, so a table has to be
    // written inside the rows of a table.
    ordered_json nested = ordered_json::array();
    for (int i = 0; i < 20; ++i)
        nested.push_back(ordered_json{{"name", "list " + std::to_string(i)}, {"rows", tricky_rows(20)}});
    // The cases that are not large by their row count carry kPad, because without it they could
    // fall short of the size for a script.
    const Case cases[] = {
        {"a macro", Reply(ordered_json{{"macro_info", {{"id", "m"}, {"pad", kPad}}}, {"actions", tricky_rows(3000)}})},
        {"a list at the top", Reply(tricky_rows(60000))},
        {"too few rows for a table", Reply(fewer_rows)},
        {"rows with other members", Reply(ordered_json{{"pad", kPad}, {"rows", mixed_members}})},
        {"tables in tables", Reply(ordered_json{{"pad", kPad}, {"lists", nested}})},
        {"a table deep in plain arrays",
         Reply(ordered_json::array({kPad, ordered_json::array({1, {{"t", tricky_rows(17)}}})}))},
        {"an error",
         Reply(std::unexpected(ordered_json{{"category", "unknown"}, {"rows", tricky_rows(100)}, {"pad", kPad}}))},
    };
    // One transport serves every case, so anything an earlier reply left behind would show in a
    // later one.
    Transport transport;
    int ticket = 0;
    for (const auto& c : cases) {
        // Each case has its own ticket, and the same one goes into the script and into the answer,
        // which is what joins them.
        std::string t = std::to_string(++ticket);
        auto script = bridge::settle_script(c.reply, t);
        ASSERT_TRUE(script) << c.name;
        EXPECT_EQ(transport.compare(*script, R"({"ticket":")" + t + R"("})", bridge::encode_reply(c.reply)), "") << c.name;
    }
}

TEST(LargeReply, TheScriptIsSmallerThanTheTextWhenRowsRepeat) {
    // The text the engine reads is what costs: members named once per table, repeated values
    // marked only.
    Reply reply(ordered_json{{"actions", tricky_rows(20000)}});
    auto script = bridge::settle_script(reply, "1");
    ASSERT_TRUE(script);
    // The script must be less than half the length of the JSON text, not just shorter.
    EXPECT_LT(script->size() * 2, bridge::encode_reply(reply).size());
}

}  // namespace large

namespace streamed {

using large::kPad;
using large::tricky_rows;
using velto::dispatch::Cell;
using velto::dispatch::Reply;
using velto::dispatch::StreamedReply;

// Records held as the cells they answer, texts in a list the cells point into.
std::shared_ptr<StreamedReply> records(ordered_json value, std::vector<std::string> columns,
                                       std::vector<std::vector<Cell>> rows) {
    // The rows move into shared ownership so that the reply can outlive this call.
    auto held = std::make_shared<std::vector<std::vector<Cell>>>(std::move(rows));
    auto reply = std::make_shared<StreamedReply>();
    reply->value = std::move(value);
    // The value carries an "actions" member set to null, and the records are written in its place,
    // so its position among the other members decides where they appear.
    reply->member = "actions";
    reply->records.columns = std::move(columns);
    reply->records.rows = held->size();
    // The reader captures a plain pointer and copies row r into out, which must have room for one
    // cell per column. The pointer stays valid only because keep, set below, owns the same rows.
    reply->records.read = [rows = held.get()](std::size_t r, Cell* out) {
        std::copy((*rows)[r].begin(), (*rows)[r].end(), out);
    };
    reply->records.keep = held;
    return reply;
}

// The list is a function-local static returned by reference, so string views into it stay valid
// after the rows have been handed on.
const std::vector<std::string>& texts() {
    static const std::vector<std::string> list = {"say \"hi\"",
                                                  "C:\\temp\\",
                                                  "line\xE2\x80\xA8next\xE2\x80\xA9",
                                                  std::string("nul\0end", 7),
                                                  "\\ud800 as text",
                                                  "__proto__",
                                                  "caf\xC3\xA9 \xF0\x9F\x98\x80",
                                                  "",
                                                  R"({"button":"left","nested":{"a":[1,2,{"b":"\u00e9"}]}})",
                                                  "\x01\x1f\x7f tab\t"};
    return list;
}

// Builds rows whose cells stand in the order of kColumns; changing one means changing the other.
// For i = 8 the row has text 8, text 2, null, 8, 120.5, true, 1700000000000 and text 6.
std::vector<std::vector<Cell>> action_rows(std::size_t count) {
    std::vector<std::vector<Cell>> rows;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& t = texts();
        // The fifth cell cycles through -0.0, 0.0, NaN and two ordinary doubles, and the seventh
        // switches between an integer and a double, so a column cannot be assumed to hold one
        // number type.
        rows.push_back(
            {Cell(std::string_view(t[i % t.size()])), Cell(std::string_view(t[(i / 3) % t.size()])),
             i % 4 < 2 ? Cell(nullptr) : Cell(static_cast<std::int64_t>(i / 4)), Cell(static_cast<std::int64_t>(i)),
             i % 5 == 0   ? Cell(-0.0)
             : i % 5 == 1 ? Cell(0.0)
             : i % 5 == 2 ? Cell(std::numeric_limits<double>::quiet_NaN())
                          : Cell(120.5 * static_cast<double>(i / 7)),
             Cell(i % 7 != 0), i % 3 ? Cell(std::int64_t{1700000000000}) : Cell(1.0), Cell(std::string_view(t[6]))});
    }
    return rows;
}

const std::vector<std::string> kColumns = {"id",         "parameters", "repeat_count", "position",
                                           "position_x", "is_enabled", "created_at",   "description"};

// The reference is built(), the same reply as one ordinary value. The streamed form must give the
// same bytes both as text and as script.
TEST(StreamedReply, WritesWhatTheBuiltValueWrites) {
    struct Case {
        const char* name;
        std::shared_ptr<StreamedReply> reply;
    };
    const ordered_json info = {{"id", "m"}, {"name", "caf\xC3\xA9 \xF0\x9F\x98\x80"}, {"graph_json", nullptr}};
    // The counts 15 and 16 stand on either side of the smallest table. Further cases have rows
    // with no cells at all, and a column named "__proto__".
    const Case cases[] = {
        {"no actions", records({{"macro_info", info}, {"actions", nullptr}}, kColumns, {})},
        {"one action", records({{"macro_info", info}, {"actions", nullptr}}, kColumns, action_rows(1))},
        {"too few for a table", records({{"macro_info", info}, {"actions", nullptr}}, kColumns, action_rows(15))},
        {"a table", records({{"macro_info", info}, {"actions", nullptr}}, kColumns, action_rows(16))},
        {"records first, tables after",
         records({{"actions", nullptr}, {"more", tricky_rows(20)}, {"pad", kPad}}, kColumns, action_rows(40))},
        {"large", records({{"macro_info", info}, {"actions", nullptr}}, kColumns, action_rows(100000))},
        {"large with a pad", records({{"macro_info", {{"pad", kPad}}}, {"actions", nullptr}}, kColumns, action_rows(20))},
        {"no members", records({{"actions", nullptr}, {"pad", kPad}}, {}, std::vector<std::vector<Cell>>(20))},
        {"a __proto__ member", records({{"actions", nullptr}, {"pad", kPad}}, {"a", "__proto__"},
                                       std::vector<std::vector<Cell>>(20, {Cell(nullptr), Cell(true)}))},
    };
    int ticket = 0;
    for (const auto& c : cases) {
        const Reply built(c.reply->built());
        EXPECT_EQ(bridge::encode_reply(*c.reply), bridge::encode_reply(built)) << c.name;
        const std::string t = std::to_string(++ticket);
        auto script = bridge::settle_script(*c.reply, t);
        auto expected = bridge::settle_script(built, t);
        // Some cases are too small for a script, and then both forms must decline. This has to be
        // settled before either result is dereferenced.
        ASSERT_EQ(script.has_value(), expected.has_value()) << c.name;
        if (script) {
            EXPECT_EQ(*script, *expected) << c.name;
        }
    }
}

// Here the rows alone make the reply large, with no padding. The expected side is parsed from the
// text of the built value, so the streamed script is checked by what the page receives and not
// only by its bytes.
TEST(StreamedReply, TheLargeOneArrivesAsTheTextWouldHaveGivenIt) {
    auto reply = records({{"macro_info", {{"id", "m"}}}, {"actions", nullptr}}, kColumns, action_rows(30000));
    auto script = bridge::settle_script(*reply, "7");
    ASSERT_TRUE(script);
    large::Transport transport;
    EXPECT_EQ(transport.compare(*script, R"({"ticket":"7"})", bridge::encode_reply(Reply(reply->built()))), "");
}

}  // namespace streamed
