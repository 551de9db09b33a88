#include <gtest/gtest.h>

#include <set>

#include "dispatch/command_table.hpp"
#include "dispatch/placeholders.hpp"
#include "dispatch/registry.hpp"

namespace velto::dispatch {
namespace {

TEST(RegistryTest, AddRefusesNamesOutsideTheProgram) {
    Registry r;
    auto body = [](const nlohmann::json&, CommandContext&) -> Reply { return nullptr; };
    EXPECT_THROW(r.add("not_a_command", Kind::Sync, body), std::logic_error);
    EXPECT_THROW(r.add("Read_logs", Kind::Sync, body), std::logic_error);
    r.add("read_logs", Kind::Sync, body);
    ASSERT_NE(r.find("read_logs"), nullptr);
    EXPECT_EQ(r.find("read_logs")->lane, Lane::Worker);
    // Replacing keeps one entry with the new kind and lane.
    r.add("read_logs", Kind::Async, body, Lane::Ui);
    EXPECT_EQ(r.size(), 1u);
    EXPECT_EQ(r.find("read_logs")->kind, Kind::Async);
    EXPECT_EQ(r.names(), std::vector<std::string>{"read_logs"});
}

TEST(RegistryTest, NamesAreExactlyMatched) {
    Registry r;
    register_placeholder_commands(r);
    for (const char* wrong : {"Read_logs", "read_logs ", "readLogs", " read_logs", "read_log", ""})
        EXPECT_EQ(r.find(wrong), nullptr) << '"' << wrong << '"';
    EXPECT_NE(r.find("read_logs"), nullptr);
    EXPECT_NE(r.find("migrate_settings_from_localstorage"), nullptr);
}

TEST(RegistryTest, CommandNamesAreUniqueAndWithinLength) {
    const auto& names = command_names();
    ASSERT_EQ(names.size(), 127u);
    std::set<std::string_view> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), 127u);
    std::size_t shortest = 100, longest = 0;
    for (auto n : names) {
        shortest = std::min(shortest, n.size());
        longest = std::max(longest, n.size());
        EXPECT_EQ(n.find_first_not_of("abcdefghijklmnopqrstuvwxyz_0123456789"), std::string_view::npos) << n;
    }
    EXPECT_EQ(shortest, 9u);
    EXPECT_EQ(longest, 34u);
    EXPECT_EQ(names.front(), "log_sequence_separator");
}

}  // namespace
}  // namespace velto::dispatch

#include "command_lists.hpp"
#include "context_fixture.hpp"

namespace velto::dispatch {
namespace {

TEST(CommandTableTest, KindsMatchTheCommandList) {
    std::set<std::string_view> sync(test::kSyncCommands.begin(), test::kSyncCommands.end());
    std::set<std::string_view> async(test::kAsyncCommands.begin(), test::kAsyncCommands.end());
    ASSERT_EQ(sync.size(), 47u);
    ASSERT_EQ(async.size(), 80u);
    Registry r;
    register_placeholder_commands(r);
    EXPECT_EQ(r.size(), 127u);
    for (auto name : command_names()) {
        const Entry* e = r.find(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->kind, sync.count(name) ? Kind::Sync : Kind::Async) << name;
        EXPECT_TRUE(sync.count(name) + async.count(name) == 1) << name;
    }
    // Window commands run on the UI thread; nothing asynchronous does.
    for (auto name : {"show_main_window", "quit_velto", "show_macro_overlay", "set_macro_overlay_position"})
        EXPECT_EQ(r.find(name)->lane, Lane::Ui) << name;
    for (auto name : {"read_logs", "stop_macro_execution", "left_click", "open_recording_panel"})
        EXPECT_EQ(r.find(name)->lane, Lane::Worker) << name;
    EXPECT_EQ(r.names().size(), 127u);
    EXPECT_EQ(r.names().front(), "log_sequence_separator");
}

class PlaceholderTest : public ::testing::Test {
protected:
    PlaceholderTest() { register_placeholder_commands(registry); }
    Reply call(std::string_view name, const nlohmann::json& args) {
        const Entry* e = registry.find(name);
        EXPECT_NE(e, nullptr) << name;
        return e->body(args, fixture.context);
    }
    static std::string error_text(const Reply& r) {
        EXPECT_FALSE(r.has_value());
        if (r.has_value() || !r.error().is_string()) return "<not a text error>";
        return r.error().get<std::string>();
    }

    Registry registry;
    test::ContextFixture fixture;
};

TEST_F(PlaceholderTest, ArgumentErrors) {
    struct Case {
        const char* command;
        const char* args;
        const char* error_prefix;
    };
    const Case cases[] = {
        // A string under "x", even of digits, fails on "x" and "y" is never looked at.
        {"left_click", R"({"x":"12"})", "invalid args `x` for command `left_click`: invalid type: string \"12\", expected i32"},
        {"left_click", R"({"x":1.5,"y":2})", "invalid args `x` for command `left_click`: invalid type: floating point `1.5`, expected i32"},
        {"left_click", R"({"x":3000000000,"y":2})", "invalid args `x` for command `left_click`: invalid value: integer `3000000000`, expected i32"},
        {"left_click", R"({"x":1})", "invalid args `y` for command `left_click`: command left_click missing required key y"},
        {"get_setting", R"({})", "invalid args `key` for command `get_setting`: command get_setting missing required key key"},
        {"get_setting", R"({"key":null})", "invalid args `key` for command `get_setting`: invalid type: null, expected a string"},
        // snake_case is not the table's key.
        {"get_macro_execution_history", R"({"macro_id":"m"})",
         "invalid args `macroId` for command `get_macro_execution_history`: command get_macro_execution_history missing required key macroId"},
        {"get_execution_trends", R"({})", "invalid args `days` for command `get_execution_trends`: command get_execution_trends missing"},
        // Arguments that are not an object count as empty.
        {"get_setting", R"(["key"])", "invalid args `key` for command `get_setting`: command get_setting missing required key key"},
        {"get_execution_durations", R"({"executionIds":[1,"2"]})", "invalid args `executionIds` for command `get_execution_durations`: invalid type: string \"2\", expected i64"},
        {"create_macro", R"({"macroData":"m"})", "invalid args `macroData` for command `create_macro`: invalid type: string \"m\", expected a map"},
        {"save_macro_actions", R"({"macroId":"m","actions":[{},3]})", "invalid args `actions` for command `save_macro_actions`: invalid type: integer `3`, expected a map"},
        {"show_recording_overlay", R"({"duration":-1,"actionCount":0})", "invalid args `duration` for command `show_recording_overlay`: invalid value: integer `-1`, expected u64"},
        {"log_frontend_error", R"({"context":5,"message":"m"})", "invalid args `context` for command `log_frontend_error`: invalid type: integer `5`, expected a string"},
        {"save_execution_history",
         R"({"taskId":"t","taskName":"n","macroFilePath":"p","macroName":"m","timestamp":1,"success":true,"executionCount":1,"failedActionIndex":"3"})",
         "invalid args `failedActionIndex` for command `save_execution_history`: invalid type: string \"3\", expected i64"},
    };
    for (const auto& c : cases) {
        const std::string text = error_text(call(c.command, nlohmann::json::parse(c.args)));
        EXPECT_EQ(text.rfind(c.error_prefix, 0), 0u) << c.command << " " << c.args << "\n  got: " << text;
    }
}

TEST_F(PlaceholderTest, ValidArgumentsAnswerNotAvailableInTheErrorType) {
    struct Case {
        const char* command;
        const char* args;
        const char* reply;
    };
    const Case cases[] = {
        // AppError commands; an unlisted key is ignored.
        {"left_click", R"({"x":-5,"y":7,"button":"left"})", R"({"System":{"InputInit":{"details":"left_click is not available yet"}}})"},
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
        ASSERT_FALSE(r.has_value()) << c.command;
        EXPECT_EQ(r.error().dump(), c.reply) << c.command << " " << c.args;
    }
}

TEST_F(PlaceholderTest, NoPlaceholderEverSucceeds) {
    // Feed each command every key of its table with a value of the right JSON kind.
    for (const auto& spec : command_specs()) {
        nlohmann::json args = nlohmann::json::object();
        for (const auto& a : spec.args) {
            switch (a.type) {
                case ArgType::Text: args[std::string(a.key)] = "t"; break;
                case ArgType::Bool: args[std::string(a.key)] = true; break;
                case ArgType::Int32:
                case ArgType::Int64:
                case ArgType::UInt64: args[std::string(a.key)] = 1; break;
                case ArgType::TextList: args[std::string(a.key)] = {"a"}; break;
                case ArgType::Int64List: args[std::string(a.key)] = {1, 2}; break;
                case ArgType::Record: args[std::string(a.key)] = nlohmann::json::object(); break;
                case ArgType::RecordList: args[std::string(a.key)] = nlohmann::json::array({nlohmann::json::object()}); break;
            }
        }
        Reply r = call(spec.name, args);
        ASSERT_FALSE(r.has_value()) << spec.name;
        EXPECT_NE(r.error().dump().find(std::string(spec.name) + " is not available yet"), std::string::npos)
            << spec.name << ": " << r.error().dump();
    }
}

}  // namespace
}  // namespace velto::dispatch
