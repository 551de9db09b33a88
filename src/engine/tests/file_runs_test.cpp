/*
 * Runs the same action lists through execute_macro_file and execute_macro_actions and checks where
 * the two agree and where each keeps its own counting, pausing and error wrapping. A list is
 * turned into JSON, written into a temporary folder and read back by the file run, while the list
 * run takes it directly. A World supplies the scripted actions and records the calls and pauses
 * that the assertions compare afterwards. The later tests cover what comes before a run: paths
 * that cannot be read, text that is no macro file, and the size limit at its exact boundary.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "engine/file_runs.hpp"
#include "fakes.hpp"
#include "temp_dir.hpp"

namespace velto::engine {
namespace {

using nlohmann::json;
using test::click;
using test::make_action;
using test::Pause;
using test::wait_ms;
using test::World;
using Lines = std::vector<std::string>;
using Pauses = std::vector<Pause>;

// Binary mode keeps bytes such as \xE9 exactly as given. The stream is a temporary, so it is
// flushed and closed at the end of that statement, before a caller can open the returned path.
std::string write_file(const velto::test::TempDir& dir, const std::string& name, const std::string& content) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

// An empty repeat_count leaves the key out instead of writing null, so the file run meets an
// absent field, while click("Z", 0) writes an explicit 0.
json action_json(const MacroAction& a) {
    json j = {{"id", a.id}, {"action_type", a.action_type}, {"parameters", a.parameters}, {"isEnabled", a.is_enabled}};
    if (a.repeat_count) j["repeat_count"] = *a.repeat_count;
    return j;
}

// Starting from json::array() makes an empty list come out as [] and not as null, which the
// "empty" case relies on.
std::string macro_file_text(const std::vector<MacroAction>& actions) {
    json list = json::array();
    for (const auto& a : actions) list.push_back(action_json(a));
    return json{{"name", "m"}, {"version", "1.0"}, {"actions", list}}.dump(2);
}

// Compared as a whole string, so the plural stays even for one: success_message(2, 1) gives
// "Successfully executed 2 actions (1 total operations)".
std::string success_message(std::size_t actions, std::uint64_t operations) {
    return "Successfully executed " + std::to_string(actions) + " actions (" + std::to_string(operations) +
           " total operations)";
}

// AppError has no equality of its own: its externally tagged form says everything.
std::string tagged(const core::AppError& e) { return e.to_json().dump(); }

// The setup points into the World's pacing, so the World has to outlive the run it is passed to.
SyncRunSetup setup_of(World& w) { return SyncRunSetup{w.arms.catalogue, nullptr, &w.pacing}; }

MacroAction disabled(MacroAction a) {
    a.is_enabled = false;
    return a;
}

// One list run both ways: as a macro file and as the list command's argument.
struct Case {
    const char* name;
    std::vector<MacroAction> actions;
    // The file run.
    std::optional<std::string> file_message;  // none: it fails
    // Action ids in the order they ran, one entry per execution: a click with repeat count 2
    // appears twice, and a wait does not appear.
    Lines file_calls;
    // The flag in a Pause is compared as well as the length: the same 50 and 100 ms are expected
    // with true in the file run and false in the list run.
    Pauses file_pauses;
    // The list run.
    std::optional<std::string> list_message;
    Lines list_calls;
    Pauses list_pauses;
};

// The first number in a message is the length of the list, including entries that never run.
// "click twice, disabled, wait" has 3 actions; its operations are the 2 clicks in the file run and
// those plus the wait, 3, in the list run. With "repeat count 0", Z gives no call and no
// operation, yet the file run still pauses 50 ms before A.
std::vector<Case> cases() {
    // Delays fall between repeats, not after the last one: three executions of R give two pauses
    // of 200 ms. A click without this parameter pauses 50 ms between repeats.
    auto every = json{{"repeatDelayMs", 200}};
    return {
        {"empty", {}, success_message(0, 0), {}, {}, success_message(0, 0), {}, {}},
        // Waits count as operations only in the list run, which hands them to the delay arm.
        {"click twice, disabled, wait",
         {click("A", 2), disabled(click("D")), wait_ms("W", 100)},
         success_message(3, 2),
         {"A", "A"},
         {{true, 50}, {true, 100}},
         success_message(3, 3),
         {"A", "A"},
         {{false, 50}, {false, 100}}},
        {"repeat count 0",
         {click("Z", 0), click("A")},
         success_message(2, 1),
         {"A"},
         {{false, 50}},
         success_message(2, 1),
         {"A"},
         {}},
        // The list run pauses with no floor and no gap between actions.
        {"repeat 3 with pauses",
         {click("R", 3, every), click("A")},
         success_message(2, 4),
         {"R", "R", "R", "A"},
         {{true, 200}, {true, 200}, {false, 50}},
         success_message(2, 4),
         {"R", "R", "R", "A"},
         {{false, 200}, {false, 200}}},
        {"second action fails",
         {click("A"), click("B"), click("C")},
         std::nullopt,
         {"A", "B"},
         {{false, 50}},
         std::nullopt,
         {"A", "B"},
         {}},
    };
}

// TEST_P registers these under the Cases prefix, as Cases/SyncRuns, so the plain SyncRuns tests
// further down can share the name without using this fixture.
class SyncRuns : public ::testing::TestWithParam<Case> {};

TEST_P(SyncRuns, FileAndListRunsCountAsTheirOwnRulesSay) {
    const Case& c = GetParam();
    velto::test::TempDir dir;
    const std::string path = write_file(dir, "m.json", macro_file_text(c.actions));

    World file_world;
    // Scripts are looked up by action id, so this matters just for the case that contains a click
    // "B"; the other cases run as if it were not there.
    file_world.arms.script["B"] = [](const MacroAction&, RunContext&) { return test::fails_with("boom"); };
    auto file = execute_macro_file(path, setup_of(file_world));
    if (c.file_message) {
        ASSERT_TRUE(file) << file.error().to_string();
        EXPECT_TRUE(file->success);
        EXPECT_EQ(file->message, *c.file_message);
        // The answer carries KeyCombination although the lists hold clicks and waits: it does not
        // reflect the actions that ran.
        EXPECT_EQ(file->action, core::ActionType::KeyCombination);
        EXPECT_FALSE(file->metadata);
    } else {
        ASSERT_FALSE(file);
        // The run's message is the failing action's display text, wrapped once more.
        EXPECT_EQ(tagged(file.error()),
                  tagged(core::AppError::input_init("System Error: Failed to initialize input system: boom")));
    }
    // Compared after a failed run too. In the last case B is recorded because it was started, and
    // C is missing because the run ended there.
    EXPECT_EQ(file_world.arms.calls, c.file_calls);
    EXPECT_EQ(file_world.pacing.pauses, c.file_pauses);

    // A second World keeps the file run's calls and pauses out of the list run's expectations.
    World list_world;
    list_world.arms.script["B"] = [](const MacroAction&, RunContext&) { return test::fails_with("boom"); };
    auto list = execute_macro_actions(c.actions, setup_of(list_world));
    if (c.list_message) {
        ASSERT_TRUE(list) << list.error().to_string();
        EXPECT_TRUE(list->success);
        EXPECT_EQ(list->message, *c.list_message);
        EXPECT_EQ(list->action, core::ActionType::KeyCombination);
        EXPECT_FALSE(list->metadata);
    } else {
        ASSERT_FALSE(list);
        // The action's own error, as it came.
        EXPECT_EQ(tagged(list.error()), tagged(core::AppError::input_init("boom")));
    }
    EXPECT_EQ(list_world.arms.calls, c.list_calls);
    EXPECT_EQ(list_world.pacing.pauses, c.list_pauses);
    // Each execution gets a copy that runs once, in both runs.
    for (const auto& seen : list_world.arms.repeat_counts_seen) EXPECT_EQ(seen, 1u);
    for (const auto& seen : file_world.arms.repeat_counts_seen) EXPECT_EQ(seen, 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncRuns, ::testing::ValuesIn(cases()), [](const auto& info) {
    std::string name;
    // Test names may not contain spaces or commas, so "repeat count 0" becomes repeat_count_0. The
    // cast is needed because isalnum is undefined for negative char values.
    for (const char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

TEST(SyncRuns, AMacroReferenceFailsInBothRunsEachItsOwnWay) {
    const auto ref = make_action("N", "execute_macro", {{"macroId", "other"}});

    World list_world;
    auto list = execute_macro_actions({click("A"), ref}, setup_of(list_world));
    ASSERT_FALSE(list);
    EXPECT_EQ(tagged(list.error()), tagged(core::AppError::input_init("Unsupported action type: execute_macro")));
    // A had already run when the reference was refused, so the list is not checked as a whole
    // before it starts.
    EXPECT_EQ(list_world.arms.calls, (Lines{"A"}));

    velto::test::TempDir dir;
    World file_world;
    auto file = execute_macro_file(write_file(dir, "m.json", macro_file_text({ref})), setup_of(file_world));
    ASSERT_FALSE(file);
    // A file run has no stored macros to call.
    EXPECT_NE(file.error().to_string().find("requires an application context"), std::string::npos)
        << file.error().to_string();
}

TEST(SyncRuns, AWaitWithoutAWorkableDurationIsTheRunsOwnError) {
    const auto bad = make_action("W", "wait", {{"duration", -5}});
    velto::test::TempDir dir;
    // One World serves both runs here because the test compares errors and not the recorded calls.
    World w;
    auto file = execute_macro_file(write_file(dir, "m.json", macro_file_text({click("A"), bad})), setup_of(w));
    auto list = execute_macro_actions({click("A"), bad}, setup_of(w));
    ASSERT_FALSE(file);
    ASSERT_FALSE(list);
    // Not wrapped: the duration's own parameter error, in both runs.
    EXPECT_EQ(file.error().category(), core::ErrorCategory::InvalidParameters) << file.error().to_string();
    EXPECT_EQ(tagged(list.error()), tagged(file.error()));
}

// What reaching the file or reading it can come to; each answer keeps the path and the reason.
TEST(MacroFileRun, FilesThatCannotBeReadOrAreNotMacroFiles) {
    velto::test::TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    struct Row {
        std::string path;
        std::string expected;  // the error's details or text
        // Chooses the check: true expects a Permission error whose details contain the text, false
        // expects the text in the displayed message of a parse failure.
        bool read_failure;
    };
    // The rows are built from top to bottom, so latin1.json already exists when the NUL row names
    // it. Its \xE9 byte is followed by a quote, which cannot continue a UTF-8 sequence. The last
    // text nests 600 levels against a limit of 512.
    const std::vector<Row> rows = {
        {(dir / "missing.json").string(),
         "Cannot read file " + (dir / "missing.json").string() + ": No such file or directory", true},
        {(dir / "folder").string(), "Cannot read file " + (dir / "folder").string() + ": Is a directory", true},
        {write_file(dir, "latin1.json", "{\"name\":\"caf\xE9\"}"),
         "Cannot read file " + (dir / "latin1.json").string() + ": stream did not contain valid UTF-8", true},
        // The name is not cut at the NUL (that would open the folder's other file).
        {(dir / "latin1.json").string() + std::string(1, '\0') + "x", "file name contained an unexpected NUL byte", true},
        {write_file(dir, "text.json", "not json"), "Invalid JSON format: ", false},
        {write_file(dir, "no-actions.json", R"({"name":"m","version":"1"})"), "Invalid JSON format: missing field `actions`",
         false},
        {write_file(dir, "deep.json", std::string(600, '[') + std::string(600, ']')),
         "Invalid JSON format: JSON text is nested deeper than 512 levels", false},
    };
    for (const Row& row : rows) {
        World w;
        auto r = execute_macro_file(row.path, setup_of(w));
        ASSERT_FALSE(r) << row.path;
        if (row.read_failure) {
            // The error is a variant inside a variant: first the system errors, then Permission
            // among them. Each step is asserted before the next dereferences it.
            const auto* system = std::get_if<core::SystemError>(&r.error().value());
            ASSERT_NE(system, nullptr) << r.error().to_string();
            const auto* denied = std::get_if<core::system_error::Permission>(system);
            ASSERT_NE(denied, nullptr) << r.error().to_string();
            EXPECT_EQ(denied->action, "read_macro_file");
            EXPECT_NE(denied->details.find(row.expected), std::string::npos) << denied->details;
            EXPECT_EQ(r.error().category(), core::ErrorCategory::PermissionDenied);
        } else {
            const std::string text = r.error().to_string();
            EXPECT_NE(text.find("Failed to initialize input system: " + row.expected), std::string::npos) << text;
        }
        // No row may get as far as running an action; the World is new for each row, so nothing
        // carries over.
        EXPECT_TRUE(w.arms.calls.empty());
    }
}

// A file whose size the system reports, without writing its bytes.
std::string sparse_file(const velto::test::TempDir& dir, const std::string& name, off_t size) {
    const std::string path = (dir / name).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // ASSERT macros need a function returning void, so a failure here is recorded with EXPECT and
    // the function goes on to return the path.
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    return path;
}

TEST(MacroFileText, AFileOverTheLimitIsRefusedBeforeItIsRead) {
    velto::test::TempDir dir;
    const auto limit = static_cast<off_t>(kMaxMacroFileBytes);

    // One byte over is the smallest size refused, and the file of exactly the limit below is the
    // largest accepted, so both sides of the comparison are fixed.
    auto over = read_macro_file_text(sparse_file(dir, "over.json", limit + 1));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "the file is larger than 64 MiB");

    World w;
    auto run = execute_macro_file((dir / "over.json").string(), setup_of(w));
    ASSERT_FALSE(run);
    EXPECT_EQ(tagged(run.error()),
              tagged(core::AppError::permission("read_macro_file", "Cannot read file " + (dir / "over.json").string() +
                                                                       ": the file is larger than 64 MiB")));

    // Exactly the limit is still read (zero bytes are valid UTF-8, and then no JSON).
    auto at = read_macro_file_text(sparse_file(dir, "at.json", limit));
    ASSERT_TRUE(at) << at.error();
    EXPECT_EQ(at->size(), kMaxMacroFileBytes);
}

TEST(MacroFileText, AnEndlessStreamIsCutAtTheLimit) {
    // A device reports no size and never ends: only the bounded read keeps this finite.
    auto r = read_macro_file_text("/dev/zero");
    // Zero bytes pass the UTF-8 check, as the file at the limit shows, so length is the one ground
    // for refusal here.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "the file is larger than 64 MiB");
}

}  // namespace
}  // namespace velto::engine
