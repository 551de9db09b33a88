/*
 * Checks who may fill a row of the command table, how a typed body is matched to its row, how
 * arguments and results become replies, and which kind and lane a command has. Bodies go in
 * through a family's Registry and are reached with CommandSet::find, whose Entry is called
 * directly, without a Dispatcher or threads. A row without a body still answers: it checks its
 * arguments and then fails with "not available yet" in the command's error type. Names, counts and
 * error texts are spelled out here, so a change to the table or to a message has to be repeated in
 * these tests.
 */
#include <gtest/gtest.h>

#include <set>

#include "command_context.hpp"
#include "core/error.hpp"
#include "dispatch/command_table.hpp"
#include "dispatch/registry.hpp"

namespace velto::dispatch {
namespace {

TEST(RegistryTest, AFamilyAddsOnlyItsOwnRowsOnce) {
    CommandSet commands;
    // Takes the raw arguments and so has no parameter types to compare, which leaves the name, the
    // family and repetition as the reasons for a refusal.
    auto raw = [](const Args&, CommandContext&) -> Reply { return nullptr; };
    Registry support = commands.registry(Family::Support);
    EXPECT_THROW(support.add("not_a_command", raw), std::logic_error);
    EXPECT_THROW(support.add("Read_logs", raw), std::logic_error);
    try {
        support.add("get_setting", raw);
        // Reached only if add did not throw, which without this line would pass unnoticed.
        ADD_FAILURE() << "a row of another family was taken";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "the support family registers get_setting, a command of the storage family");
    }
    // A refused registration must leave the row free for the family that owns it.
    EXPECT_FALSE(commands.find("get_setting")->registered_by);

    support.add("read_logs", raw);
    EXPECT_EQ(commands.find("read_logs")->registered_by, Family::Support);
    // A second body for the same row is refused, even from its own family, so a registered body
    // cannot be replaced by mistake.
    EXPECT_THROW(support.add("read_logs", raw), std::logic_error);
    EXPECT_THROW(commands.registry(Family::Support).add("open_logs_folder", Body{}), std::logic_error);
    // Kind and lane are the table's, whoever registers.
    EXPECT_EQ(commands.find("read_logs")->kind(), Kind::Sync);
    EXPECT_EQ(commands.find("read_logs")->lane(), Lane::Worker);
}

TEST(RegistryTest, TypedBodiesMustMatchTheirRow) {
    struct Case {
        const char* what;
        // Each case registers a lambda with its own signature. Wrapping the registration in a
        // std::function of one type lets them share a table.
        std::function<void(Registry&)> add;
        // The whole exception text, which names the family, the command and both sides of the
        // mismatch.
        const char* error;  // empty: accepted
    };
    const Case cases[] = {
        {"the table's arguments and error type",
         [](Registry& r) {
             // The const reference does not matter: parameter types are compared without const and
             // &, so this reads as text.
             r.add("get_setting",
                   [](CommandContext&, const std::string&) -> std::expected<void, core::CommandError> { return {}; });
         },
         ""},
        {"an argument too few",
         [](Registry& r) {
             // The context is not counted. The body has one sent argument, while the table lists
             // `key` and `value`.
             r.add("set_setting",
                   [](CommandContext&, const std::string&) -> std::expected<void, core::CommandError> { return {}; });
         },
         "the body the storage family registers for set_setting takes 1 arguments, the table lists 2"},
        {"an argument of another type",
         [](Registry& r) {
             // The number of arguments fits, so the comparison goes on to the types and names the
             // table's key, not the C++ parameter.
             r.add("get_setting",
                   [](CommandContext&, std::int64_t) -> std::expected<void, core::CommandError> { return {}; });
         },
         "the body the storage family registers for get_setting reads `key` as int64, the table says text"},
        {"a required argument taken as optional",
         [](Registry& r) {
             // The question mark in "text?" stands for optional. Optional and required must agree
             // as well as the type: here the type is text on both sides and the body is still
             // refused.
             r.add(
                 "get_setting",
                 [](CommandContext&, std::optional<std::string>) -> std::expected<void, core::CommandError> { return {}; });
         },
         "the body the storage family registers for get_setting reads `key` as text?, the table says text"},
        {"another error type",
         [](Registry& r) {
             // The result is void in both forms; the error type alone decides, since it sets the
             // shape of the JSON the caller gets.
             r.add("get_setting",
                   [](CommandContext&, const std::string&) -> std::expected<void, std::string> { return {}; });
         },
         "the body the storage family registers for get_setting fails with a text, the table says a CommandError"},
        {"failing where the table says it cannot",
         [](Registry& r) {
             // A body for a command that cannot fail has to return its plain value, so any
             // std::expected is refused, even one that would always succeed.
             r.add("get_database_path",
                   [](CommandContext&) -> std::expected<std::string, core::CommandError> { return ""; });
         },
         "the body the storage family registers for get_database_path fails with a CommandError, the table says nothing"},
    };
    for (const auto& c : cases) {
        // Several cases use get_setting, and the first one fills it. With a shared set the later
        // ones would be refused for the repetition and not for their types.
        CommandSet commands;
        Registry storage = commands.registry(Family::Storage);
        try {
            c.add(storage);
            // Reached only when the body was accepted. A case that expects a refusal fails here,
            // because its text is not empty.
            EXPECT_STREQ(c.error, "") << c.what;
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), c.error) << c.what;
        }
    }
}

TEST(RegistryTest, TypedBodiesReadTheirArgumentsInTableOrderAndAnswerByErrorType) {
    CommandSet commands;
    velto::test::TestContext fixture;
    std::vector<std::string> seen;
    commands.registry(Family::Storage)
        .add("set_setting",
             [&](CommandContext&, const std::string& key,
                 const std::string& value) -> std::expected<void, core::CommandError> {
                 // Recorded before the failure below, so `seen` shows each run of the body,
                 // including the one that answers an error.
                 seen.push_back(key + "=" + value);
                 if (key == "bad") return std::unexpected(core::CommandError(core::ErrorCategory::InvalidParameters, "no"));
                 return {};
             });
    commands.registry(Family::Window)
        .add("show_macro_overlay", [](CommandContext&, std::optional<bool> focus) -> std::expected<bool, std::string> {
            // Tests whether a value was sent, not what it is: a `focus` of false would be answered
            // with false.
            if (!focus) return std::unexpected(std::string("no focus"));
            return *focus;
        });
    commands.registry(Family::Core)
        .add("log_sequence_separator", [](CommandContext&) -> std::expected<void, core::AppError> {
            return std::unexpected(core::AppError::input_init("x"));
        });
    // Asking for the same family again is fine; only a row is limited to one registration. This
    // body returns an empty optional and no std::expected, as fits a command that cannot fail.
    commands.registry(Family::Storage).add("get_database_path", [](CommandContext&) {
        return std::optional<std::string>{};
    });
    auto call = [&](std::string_view name, const char* args) {
        return commands.find(name)->call(nlohmann::json::parse(args), fixture.context);
    };

    // The first failure wins and the body does not run.
    EXPECT_EQ(call("set_setting", R"({"value":1})").error(),
              "invalid args `key` for command `set_setting`: command set_setting missing required key key");
    // With `key` in order the reading goes on to the second argument. In the call before, `value`
    // was wrong too, but the missing `key` comes first in the table and was the only one reported.
    EXPECT_EQ(call("set_setting", R"({"key":"k","value":1})").error(),
              "invalid args `value` for command `set_setting`: invalid type: integer `1`, expected a string");
    EXPECT_TRUE(seen.empty());
    // The request names `value` before `key` and adds an unknown key. The body still gets k and v
    // in table order, the extra key is ignored, and the void result is answered as null.
    EXPECT_EQ(call("set_setting", R"({"value":"v","key":"k","extra":0})").value(), nullptr);
    EXPECT_EQ(call("set_setting", R"({"key":"bad","value":"v"})").error().dump(),
              R"({"category":"invalid_parameters","message":"no"})");
    // Four calls were made but only two entries exist: the two with bad arguments never reached
    // the body.
    EXPECT_EQ(seen, (std::vector<std::string>{"k=v", "bad=v"}));

    EXPECT_EQ(call("show_macro_overlay", R"({"focus":true})").value(), true);
    // An explicit null reads like a missing key, so the body runs with an empty optional and
    // answers its own error.
    EXPECT_EQ(call("show_macro_overlay", R"({"focus":null})").error(), "no focus");
    // Optional does not mean unchecked: a value of the wrong type is still refused before the body
    // runs.
    EXPECT_EQ(call("show_macro_overlay", R"({"focus":"yes"})").error(),
              "invalid args `focus` for command `show_macro_overlay`: invalid type: string \"yes\", expected a boolean");
    EXPECT_EQ(call("log_sequence_separator", "{}").error().dump(), R"({"System":{"InputInit":{"details":"x"}}})");
    // The empty optional is a success with null, not an error.
    EXPECT_EQ(call("get_database_path", "{}").value(), nullptr);
}

TEST(RegistryTest, NamesAreExactlyMatched) {
    CommandSet r;
    // Near misses: another case, a trailing and a leading space, camelCase, one letter too few and
    // nothing at all. None may be trimmed or folded into a match.
    for (const char* wrong : {"Read_logs", "read_logs ", "readLogs", " read_logs", "read_log", ""})
        EXPECT_EQ(r.find(wrong), nullptr) << '"' << wrong << '"';
    EXPECT_NE(r.find("read_logs"), nullptr);
    // At 34 characters this is as long as the longest name the length test below allows.
    EXPECT_NE(r.find("migrate_settings_from_localstorage"), nullptr);
}

TEST(RegistryTest, CommandNamesAreUniqueAndWithinLength) {
    const auto& names = command_names();
    ASSERT_EQ(names.size(), 128u);
    // The set drops repeated names, so it only keeps the size of 128 if all of them differ.
    std::set<std::string_view> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), 128u);
    // Starts above the length of any listed name, so the first one replaces it. The expected 9 is
    // the length of read_logs.
    std::size_t shortest = 100, longest = 0;
    for (auto n : names) {
        shortest = std::min(shortest, n.size());
        longest = std::max(longest, n.size());
        // Finds the first character outside lower-case letters, digits and underscore; npos means
        // there is none.
        EXPECT_EQ(n.find_first_not_of("abcdefghijklmnopqrstuvwxyz_0123456789"), std::string_view::npos) << n;
    }
    EXPECT_EQ(shortest, 9u);
    EXPECT_EQ(longest, 34u);
    EXPECT_EQ(names.front(), "log_sequence_separator");
}

}  // namespace
}  // namespace velto::dispatch

#include "command_lists.hpp"

namespace velto::dispatch {
namespace {

TEST(CommandTableTest, KindsMatchTheCommandList) {
    std::set<std::string_view> sync(test::kSyncCommands.begin(), test::kSyncCommands.end());
    std::set<std::string_view> async(test::kAsyncCommands.begin(), test::kAsyncCommands.end());
    // The sets would shrink if a list held a name twice. Together the sizes, 48 and 80, make up
    // the 128 rows checked below.
    ASSERT_EQ(sync.size(), 48u);
    ASSERT_EQ(async.size(), 80u);
    CommandSet r;
    EXPECT_EQ(r.entries().size(), 128u);
    for (auto name : command_names()) {
        const Entry* e = r.find(name);
        ASSERT_NE(e, nullptr) << name;
        // A name missing from the synchronous list is expected to be asynchronous, so this check
        // alone would let a name in neither list pass.
        EXPECT_EQ(e->kind(), sync.count(name) ? Kind::Sync : Kind::Async) << name;
        // The sum is 1 only for a name in exactly one list; 0 means it is in neither and 2 that it
        // is in both.
        EXPECT_TRUE(sync.count(name) + async.count(name) == 1) << name;
    }
    // Window commands run on the UI thread; nothing asynchronous does.
    for (auto name : {"show_main_window", "quit_velto", "show_macro_overlay", "set_macro_overlay_position"})
        EXPECT_EQ(r.find(name)->lane(), Lane::Ui) << name;
    // execute_macro_file shares this lane with ordinary commands, which is why the ones that must
    // reach a running macro are kept off it.
    for (auto name : {"read_logs", "left_click", "open_recording_panel", "execute_macro_file"})
        EXPECT_EQ(r.find(name)->lane(), Lane::Worker) << name;
    // What must answer while the sync lane runs a whole macro.
    for (auto name : {"stop_macro_execution", "list_active_executions", "take_pending_macro_launch"})
        EXPECT_EQ(r.find(name)->lane(), Lane::Quick) << name;
    // A text recognition may take many seconds; the page still waits for its answer.
    EXPECT_EQ(r.find("extract_text_from_image")->lane(), Lane::Apart);
    // The kind stays synchronous although the lane is a separate one, so a lane cannot be worked
    // out from the kind.
    EXPECT_EQ(r.find("extract_text_from_image")->kind(), Kind::Sync);
    EXPECT_EQ(r.entries().front().name(), "log_sequence_separator");
}

// Registers nothing, so its calls reach the answer a row gives without a body. Adding a body to
// `commands` would take that answer away from the tests below.
class PlaceholderTest : public ::testing::Test {
protected:
    Reply call(std::string_view name, const nlohmann::json& args) {
        const Entry* e = commands.find(name);
        // An ASSERT is not possible in a function that returns a value, so the call goes on after
        // a failure here: pass only names from the table.
        EXPECT_NE(e, nullptr) << name;
        return e->call(args, fixture.context);
    }
    static std::string error_text(const Reply& r) {
        EXPECT_FALSE(r.has_value());
        // Returns a marker that no expected text starts with, so the caller's comparison fails
        // with a readable message instead of an exception from get.
        if (r.has_value() || !r.error().is_string()) return "<not a text error>";
        return r.error().get<std::string>();
    }

    CommandSet commands;
    velto::test::TestContext fixture;
};

TEST_F(PlaceholderTest, ArgumentErrors) {
    struct Case {
        const char* command;
        const char* args;
        const char* error_prefix;
    };
    // The texts tell two faults apart. A value of another JSON kind is an "invalid type", as 1.5
    // is for an i32. A whole number out of range is an "invalid value": 3000000000 is above the
    // i32 maximum of 2147483647, and -1 is below the range of a u64. In a list the message shows
    // the element at fault, such as "2" in [1,"2"], under the key of the whole list.
    const Case cases[] = {
        // A string under "x", even of digits, fails on "x" and "y" is never looked at.
        {"left_click", R"({"x":"12"})",
         "invalid args `x` for command `left_click`: invalid type: string \"12\", expected i32"},
        {"left_click", R"({"x":1.5,"y":2})",
         "invalid args `x` for command `left_click`: invalid type: floating point `1.5`, expected i32"},
        {"left_click", R"({"x":3000000000,"y":2})",
         "invalid args `x` for command `left_click`: invalid value: integer `3000000000`, expected i32"},
        {"left_click", R"({"x":1})", "invalid args `y` for command `left_click`: command left_click missing required key y"},
        {"get_setting", R"({})",
         "invalid args `key` for command `get_setting`: command get_setting missing required key key"},
        {"get_setting", R"({"key":null})",
         "invalid args `key` for command `get_setting`: invalid type: null, expected a string"},
        // snake_case is not the table's key.
        {"get_macro_execution_history", R"({"macro_id":"m"})",
         "invalid args `macroId` for command `get_macro_execution_history`: command get_macro_execution_history missing required key macroId"},
        {"get_execution_trends", R"({})",
         "invalid args `days` for command `get_execution_trends`: command get_execution_trends missing"},
        // Arguments that are not an object count as empty.
        {"get_setting", R"(["key"])",
         "invalid args `key` for command `get_setting`: command get_setting missing required key key"},
        {"get_execution_durations", R"({"executionIds":[1,"2"]})",
         "invalid args `executionIds` for command `get_execution_durations`: invalid type: string \"2\", expected i64"},
        {"create_macro", R"({"macroData":"m"})",
         "invalid args `macroData` for command `create_macro`: invalid type: string \"m\", expected a map"},
        {"save_macro_actions", R"({"macroId":"m","actions":[{},3]})",
         "invalid args `actions` for command `save_macro_actions`: invalid type: integer `3`, expected a map"},
        {"show_recording_overlay", R"({"duration":-1,"actionCount":0})",
         "invalid args `duration` for command `show_recording_overlay`: invalid value: integer `-1`, expected u64"},
        {"log_frontend_error", R"({"context":5,"message":"m"})",
         "invalid args `context` for command `log_frontend_error`: invalid type: integer `5`, expected a string"},
        {"save_execution_history",
         R"({"taskId":"t","taskName":"n","macroFilePath":"p","macroName":"m","timestamp":1,"success":true,"executionCount":1,"failedActionIndex":"3"})",
         "invalid args `failedActionIndex` for command `save_execution_history`: invalid type: string \"3\", expected i64"},
    };
    for (const auto& c : cases) {
        const std::string text = error_text(call(c.command, nlohmann::json::parse(c.args)));
        // Searching backwards from position 0 can match only there, so this asks whether the text
        // starts with the prefix. One expected text is cut short on purpose of this.
        EXPECT_EQ(text.rfind(c.error_prefix, 0), 0u) << c.command << " " << c.args << "\n  got: " << text;
    }
}

TEST_F(PlaceholderTest, ValidArgumentsAnswerNotAvailableInTheErrorType) {
    struct Case {
        const char* command;
        const char* args;
        // The exact JSON text, so the order of the members counts as well.
        const char* reply;
    };
    // All arguments here are acceptable, so the replies show the error shape alone. An empty array
    // passes as the record for create_macro, where the text "m" was refused above. Arguments that
    // are null as a whole count as an empty object, which suits find_user_files. A command that
    // cannot fail borrows the category and message object.
    const Case cases[] = {
        // AppError commands; an unlisted key is ignored.
        {"left_click", R"({"x":-5,"y":7,"button":"left"})",
         R"({"System":{"InputInit":{"details":"left_click is not available yet"}}})"},
        // CommandError commands; optional keys absent or null.
        {"get_execution_stats", R"({})", R"({"category":"unknown","message":"get_execution_stats is not available yet"})"},
        {"get_macro_execution_history", R"({"macroId":"m","limit":null})",
         R"({"category":"unknown","message":"get_macro_execution_history is not available yet"})"},
        {"create_macro", R"({"macroData":[]})", R"({"category":"unknown","message":"create_macro is not available yet"})"},
        // Text commands.
        {"show_macro_overlay", R"({"focus":null})", R"("show_macro_overlay is not available yet")"},
        {"show_macro_overlay", R"({})", R"("show_macro_overlay is not available yet")"},
        {"open_logs_folder", R"({"app":"injected values are never read"})", R"("open_logs_folder is not available yet")"},
        // Commands that cannot fail still do not pretend to succeed.
        {"quit_velto", R"({})", R"({"category":"unknown","message":"quit_velto is not available yet"})"},
        {"find_user_files", R"(null)", R"({"category":"unknown","message":"find_user_files is not available yet"})"},
    };
    for (const auto& c : cases) {
        Reply r = call(c.command, nlohmann::json::parse(c.args));
        // Stops the test before r.error() is read, which must not be done on a success.
        ASSERT_FALSE(r.has_value()) << c.command;
        EXPECT_EQ(r.error().dump(), c.reply) << c.command << " " << c.args;
    }
}

TEST_F(PlaceholderTest, NoPlaceholderEverSucceeds) {
    // Feed each command every key of its table with a value of the right JSON kind.
    for (const auto& spec : command_specs()) {
        nlohmann::json args = nlohmann::json::object();
        for (const auto& a : spec.args) {
            // A type without a case here would leave its key out. A command that requires the key
            // would then answer a missing-key error and fail the last check of this test.
            switch (a.type) {
                case ArgType::Text: args[std::string(a.key)] = "t"; break;
                case ArgType::Bool: args[std::string(a.key)] = true; break;
                // The value 1 lies within all three integer ranges, so one case serves them.
                case ArgType::Int32:
                case ArgType::Int64:
                case ArgType::UInt64: args[std::string(a.key)] = 1; break;
                case ArgType::TextList: args[std::string(a.key)] = {"a"}; break;
                // Two plain numbers are not key and value pairs, so the braces give the array
                // [1,2] and not an object.
                case ArgType::Int64List: args[std::string(a.key)] = {1, 2}; break;
                case ArgType::Record: args[std::string(a.key)] = nlohmann::json::object(); break;
                case ArgType::RecordList:
                    // Spelled out as an array, because braces around a single JSON value may be
                    // taken as a copy of that value instead of a list holding it.
                    args[std::string(a.key)] = nlohmann::json::array({nlohmann::json::object()});
                    break;
            }
        }
        Reply r = call(spec.name, args);
        ASSERT_FALSE(r.has_value()) << spec.name;
        // Searches the whole JSON text, so the same check works for all error shapes. It also
        // shows that the arguments got through, since an argument error has other words.
        EXPECT_NE(r.error().dump().find(std::string(spec.name) + " is not available yet"), std::string::npos)
            << spec.name << ": " << r.error().dump();
    }
}

}  // namespace
}  // namespace velto::dispatch
