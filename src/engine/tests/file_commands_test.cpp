/*
 * Drives the file commands through a real dispatcher, from JSON arguments to the reply: running a
 * macro file, running a list of actions, counting the entries of a file and listing recent files.
 * The fixture attaches one recording body to the Mouse arm, which fails for the id "bad", so a
 * test can see from clicks what ran and in which order. The helper that sends a command blocks
 * until the reply is there, so clicks can be read right after it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "command_context.hpp"
#include "dispatch/dispatcher.hpp"
#include "engine/context.hpp"
#include "engine/file_commands.hpp"
#include "engine/file_runs.hpp"
#include "temp_dir.hpp"

namespace velto::engine {
namespace {

using dispatch::Reply;
using nlohmann::json;
using namespace std::chrono_literals;

class FileCommandsTest : public ::testing::Test {
protected:
    FileCommandsTest() {
        register_file_commands(commands);
        fixture.catalogue.attach(Arm::Mouse, [this](const MacroAction& a, RunContext& ctx) -> ActionResult {
            clicks.push_back(a.id);
            // Each click also checks the context it was given: these runs have the platform, but
            // no way to be cancelled and no event sink, unlike a run started from the editor.
            EXPECT_EQ(ctx.platform, &fixture.platform.platform);
            EXPECT_FALSE(ctx.cancel.can_cancel());
            EXPECT_FALSE(ctx.events);
            if (a.id == "bad") return std::unexpected(core::AppError::input_init("Mouse is unplugged"));
            return core::CommandResponse::make_success(core::ActionType::MouseClick, "clicked");
        });
    }

    Reply call(std::string_view name, json args = json::object()) {
        std::promise<Reply> p;
        auto f = p.get_future();
        // The callback refers to the promise on this stack frame. The timed wait below only
        // records a late reply as a failure; get() then goes on blocking, which keeps the promise
        // alive until the reply has arrived.
        EXPECT_TRUE(dispatcher.dispatch(name, std::move(args), [&](Reply r) { p.set_value(std::move(r)); }));
        EXPECT_EQ(f.wait_for(10s), std::future_status::ready);
        return f.get();
    }

    std::string write(const std::string& name, const std::string& content) {
        const auto path = dir / name;
        // The temporary stream is closed at the end of this statement, so the content is on file
        // before the path is returned. Binary mode keeps the bytes exactly as given, which the
        // invalid UTF-8 case relies on.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    velto::test::TempDir dir;
    dispatch::CommandSet commands;
    velto::test::TestContext fixture;
    // Built from commands and fixture, so it has to be declared after both; it is then also
    // destroyed before them.
    dispatch::Dispatcher dispatcher{commands, fixture.context};
    std::vector<std::string> clicks;
};

// The first action has no isEnabled key and still runs, so a missing key means enabled. It clicks
// twice through repeat_count, while the disabled one never clicks.
const char* kTwoClicks = R"({"name":"m","version":"1","actions":[
    {"id":"a","action_type":"left_click","parameters":{},"repeat_count":2},
    {"id":"off","action_type":"left_click","parameters":{},"isEnabled":false}]})";

TEST_F(FileCommandsTest, AFileRunAnswersTheResponseRecord) {
    const Reply r = call("execute_macro_file", {{"filePath", write("m.json", kTwoClicks)}});
    ASSERT_TRUE(r) << r.error().dump();
    EXPECT_EQ(r->at("success"), true);
    EXPECT_EQ(r->at("message"), "Successfully executed 2 actions (2 total operations)");
    // The record names KeyCombination although the run did nothing but click, so callers cannot
    // read the kind of action from it.
    EXPECT_EQ(r->at("action"), "KeyCombination");
    EXPECT_TRUE(r->at("timestamp").is_string());
    EXPECT_TRUE(r->at("metadata").is_null());
    EXPECT_EQ(clicks, (std::vector<std::string>{"a", "a"}));
}

TEST_F(FileCommandsTest, AFileRunThatCannotReadAnswersTheTaggedError) {
    const std::string path = (dir / "gone.json").string();
    const Reply r = call("execute_macro_file", {{"filePath", path}});
    ASSERT_FALSE(r);
    // The error is nested by kind, and a file that does not exist is reported under Permission.
    // Comparing dumps makes the key order count: json sorts its keys, so action comes before
    // details.
    EXPECT_EQ(r.error().dump(), json({{"System",
                                       {{"Permission",
                                         {{"action", "read_macro_file"},
                                          {"details", "Cannot read file " + path + ": No such file or directory"}}}}}})
                                    .dump());
}

TEST_F(FileCommandsTest, TheListRunReadsItsActionsAndAnswersTheFailingActionsError) {
    // The wait is handled by the engine's own arm and so leaves no entry in clicks. The run then
    // stops at "bad", and "never" is not reached.
    const json actions = json::parse(R"([
        {"id":"a","action_type":"left_click","parameters":{}},
        {"id":"w","action_type":"wait","parameters":{"duration":0}},
        {"id":"bad","action_type":"left_click","parameters":{}},
        {"id":"never","action_type":"left_click","parameters":{}}])");
    const Reply failed = call("execute_macro_actions", {{"actions", actions}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().dump(), json(core::AppError::input_init("Mouse is unplugged").to_json()).dump());
    EXPECT_EQ(clicks, (std::vector<std::string>{"a", "bad"}));

    // clicks keeps growing across calls, so it is emptied before the second run.
    clicks.clear();
    const Reply ok = call("execute_macro_actions", {{"actions", json::array({actions[0], actions[1]})}});
    ASSERT_TRUE(ok) << ok.error().dump();
    // The wait of zero counts as an action and as an operation, like the click.
    EXPECT_EQ(ok->at("message"), "Successfully executed 2 actions (2 total operations)");
}

TEST_F(FileCommandsTest, ActionsThatDoNotReadAreRefusedBeforeAnythingRuns) {
    const std::string prefix = "invalid args `actions` for command `execute_macro_actions`: ";
    struct Row {
        json args;
        std::string detail;
    };
    // The second row starts with a valid action, and still nothing is clicked: the whole list is
    // read before the first action runs. The third shows that isEnabled may be left out but may
    // not be null.
    const std::vector<Row> rows = {
        {json::object(), "command execute_macro_actions missing required key actions"},
        {json::parse(R"({"actions":[{"id":"a","action_type":"left_click","parameters":{}},{"id":"b"}]})"),
         "missing field `action_type`"},
        {json::parse(R"({"actions":[{"id":"a","action_type":"left_click","parameters":{},"isEnabled":null}]})"),
         "invalid type: null, expected a boolean"},
        {json::parse(R"({"actions":{"id":"a"}})"), "expected a sequence"},
    };
    for (const Row& row : rows) {
        const Reply r = call("execute_macro_actions", row.args);
        ASSERT_FALSE(r) << row.args.dump();
        // Checked first because get<std::string>() throws on a value that is not a string.
        ASSERT_TRUE(r.error().is_string()) << r.error().dump();
        EXPECT_EQ(r.error().get<std::string>().substr(0, prefix.size()), prefix);
        EXPECT_NE(r.error().get<std::string>().find(row.detail), std::string::npos) << r.error().dump();
    }
    EXPECT_TRUE(clicks.empty());
}

TEST_F(FileCommandsTest, TheLineCountIsTheLengthOfTheActionsArray) {
    struct Row {
        const char* content;
        std::uint64_t count;
    };
    // Only an array under the actions key of a top-level object is counted. Other valid JSON gives
    // 0 and not an error, as with the object wrapped in an array, where the key is one level too
    // deep.
    const std::vector<Row> rows = {
        {R"({"name":"x","actions":[{},{},{}]})", 3},
        {R"({"actions":[]})", 0},
        {R"([{"actions":[1]}])", 0},
        {"42", 0},
        {R"({"name":"x"})", 0},
        {R"({"actions":{"a":1}})", 0},
        {R"({"actions":"abc"})", 0},
        // The elements are not read as actions.
        {R"({"actions":[1,"two",null]})", 3},
    };
    for (const Row& row : rows) {
        // Each row overwrites the same file, since opening the stream truncates it.
        const Reply r = call("get_file_line_count", {{"filePath", write("count.json", row.content)}});
        ASSERT_TRUE(r) << row.content << " " << r.error().dump();
        EXPECT_EQ(*r, row.count) << row.content;
    }
}

TEST_F(FileCommandsTest, TheLineCountNamesWhatWentWrong) {
    const std::string big = (dir / "big.json").string();
    // Grows an empty file to one byte over the limit, the smallest size that is refused, without
    // having to write the content.
    std::filesystem::resize_file(write("big.json", ""), kMaxMacroFileBytes + 1);
    struct Row {
        std::string path;
        std::string message;  // the beginning of it
    };
    // The byte FF never occurs in valid UTF-8, and 513 brackets are one level more than the 512
    // allowed.
    const std::vector<Row> rows = {
        {(dir / "missing.json").string(), "Error while reading file: No such file or directory"},
        {write("bytes.json", "{\"actions\":[\"\xFF\"]}"), "Error while reading file: stream did not contain valid UTF-8"},
        {big, "Error while reading file: the file is larger than 64 MiB"},
        {write("text.json", "actions: 3"), "Error while parsing JSON: "},
        {write("deep.json", std::string(513, '[') + std::string(513, ']')),
         "Error while parsing JSON: JSON text is nested deeper than 512 levels"},
    };
    for (const Row& row : rows) {
        const Reply r = call("get_file_line_count", {{"filePath", row.path}});
        ASSERT_FALSE(r) << row.path;
        const std::string message = r.error().at("message").get<std::string>();
        EXPECT_EQ(message.substr(0, row.message.size()), row.message);
        // The category is derived from the message text, so changing the wording of an error can
        // change its category too.
        EXPECT_EQ(r.error().at("category"), std::string(core::category_name(core::classify_by_message(message))));
    }
}

TEST_F(FileCommandsTest, TheRecentFilesListIsAlwaysEmpty) {
    // A macro file is on disk before the call, yet the answer is an empty array, not null and not
    // an error.
    write("recent.json", R"({"actions":[]})");
    const Reply r = call("list_recent_macro_files");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dump(), "[]");
}

}  // namespace
}  // namespace velto::engine
