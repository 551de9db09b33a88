/*
 * Drives the launch and search commands by name, with JSON arguments as a caller would pass them,
 * and checks the JSON that comes back. The commands are registered over a temporary root, and the
 * test context supplies a platform whose process list records starts instead of needing real
 * programs. Arguments that cannot be read answer a plain string, while failures of the command
 * itself answer an object with a category and a message.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "command_context.hpp"
#include "system/applications/commands.hpp"
#include "temp_dir.hpp"

namespace velto::system::applications {
namespace {

using nlohmann::json;

// Gives the tests a fresh root folder, an existing file to launch, and the registered commands.
// The members are built in declared order, so root must stay above tool, whose path is made from
// it.
class ApplicationCommandsTest : public ::testing::Test {
protected:
    ApplicationCommandsTest() {
        register_applications_commands(commands, root.path());
        std::ofstream(tool) << "#!/bin/sh\n";
    }

    // Looks the command up by its registered name and runs its entry, so the reading of arguments
    // is tested together with the command.
    dispatch::Reply call(std::string_view name, const json& args) {
        const dispatch::Entry* entry = commands.find(name);
        EXPECT_NE(entry, nullptr) << name;
        return entry->call(args, ctx.context);
    }

    test::TempDir root;
    const std::string tool = (root / "tool.sh").string();
    dispatch::CommandSet commands;
    velto::test::TestContext ctx;
};

TEST_F(ApplicationCommandsTest, ALaunchAnswersItsResultInOrder) {
    // A null run_as_admin counts as absent, so this is a plain launch with a process id, and the
    // unknown key "extra" does no harm.
    auto reply = call(
        "execute_application_launch",
        {{"params", {{"selection_mode", "browse"}, {"application_path", tool}, {"run_as_admin", nullptr}, {"extra", 5}}}});
    ASSERT_TRUE(reply) << reply.error().dump();
    // Comparing the dumped text also fixes the order of the keys, which comparing JSON objects
    // might not show.
    EXPECT_EQ(reply->dump(), R"({"success":true,"message":"Application 'tool' launched successfully",)"
                             R"("action_performed":"Launched tool","process_id":5000})");
    EXPECT_EQ(ctx.platform.processes().started(), std::vector<std::string>{tool});

    // The positional form, five values in field order.
    auto positional =
        call("execute_application_launch", {{"params", json::array({"existing", "Tool", tool, "tool.sh", true})}});
    ASSERT_TRUE(positional) << positional.error().dump();
    // The message says 'tool', taken from the file name "tool.sh", not the "Tool" passed as
    // application name. The true in fifth place asks for an elevated start, hence the null id.
    EXPECT_EQ(positional->dump(), R"({"success":true,"message":"Application 'tool' launch initiated as administrator",)"
                                  R"("action_performed":"Launched tool as admin","process_id":null})");
}

TEST_F(ApplicationCommandsTest, ARequestThatCannotBeReadIsRefusedBeforeAnythingStarts) {
    struct Case {
        json params;
        std::string detail;
    };
    // Covers a missing field, wrong types, arrays one value short and one value long, and a value
    // that is neither object nor array.
    const std::vector<Case> cases = {
        {{{"application_path", "/x"}}, "missing field `selection_mode`"},
        {{{"selection_mode", 1}}, "invalid type: integer `1`, expected a string"},
        {{{"selection_mode", "browse"}, {"run_as_admin", "yes"}}, "invalid type: string \"yes\", expected a boolean"},
        {json::array({"browse", nullptr, "/x", nullptr}),
         "invalid length 4, expected struct ApplicationLaunchParameters with 5 elements"},
        {json::array({"browse", nullptr, "/x", nullptr, false, 1}), "invalid length 6, expected fewer elements in array"},
        {"browse", "invalid type: string \"browse\", expected struct ApplicationLaunchParameters"},
    };
    for (const Case& c : cases) {
        auto reply = call("execute_application_launch", {{"params", c.params}});
        ASSERT_FALSE(reply) << c.params.dump();
        EXPECT_EQ(reply.error(), "invalid args `params` for command `execute_application_launch`: " + c.detail);
    }
    // Checked after the whole loop, so one start from any of the six requests would fail it.
    EXPECT_TRUE(ctx.platform.processes().started().empty());
}

TEST_F(ApplicationCommandsTest, FailuresAreCommandErrorsCategorisedByTheirText) {
    struct Case {
        json params;
        std::string category;
        std::string message;
    };
    // The text with "not found" in it gets element_not_found, the others unknown. "Browse" fails
    // because the mode is matched with its case.
    const std::vector<Case> cases = {
        {{{"selection_mode", "browse"}, {"application_path", "/nope/x"}}, "element_not_found", "File not found: /nope/x"},
        {{{"selection_mode", "Browse"}}, "unknown", "Unknown selection mode"},
        {{{"selection_mode", "existing"}}, "unknown", "No application path available"},
        {{{"selection_mode", "existing"}, {"run_as_admin", true}},
         "unknown",
         "Cannot launch as admin: no application path available"},
    };
    for (const Case& c : cases) {
        auto reply = call("execute_application_launch", {{"params", c.params}});
        ASSERT_FALSE(reply) << c.params.dump();
        EXPECT_EQ(reply.error(), (json{{"category", c.category}, {"message", c.message}})) << c.params.dump();
    }
}

TEST_F(ApplicationCommandsTest, TheSearchLooksUnderItsRootAndRefusesPaths) {
    std::filesystem::create_directories(root / "usr/bin");
    // Only the third place searched is filled, so the search has to pass over opt and
    // usr/local/bin to reach it.
    std::ofstream(root / "usr/bin/tool") << "x";
    auto found = call("search_application_path", {{"processName", "tool"}});
    ASSERT_TRUE(found) << found.error().dump();
    EXPECT_EQ(*found, (root / "usr/bin/tool").string());

    auto missing = call("search_application_path", {{"processName", "velto-nothing"}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), (json{{"category", "element_not_found"},
                                     {"message", "Application 'velto-nothing' not found in common locations"}}));

    // The file made above still exists; the answer is the refusal of the name, not a failed
    // look-up.
    auto path = call("search_application_path", {{"processName", "../usr/bin/tool"}});
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error()["message"],
              "Invalid application name '../usr/bin/tool': expected a bare file name, without '/' or '..'");

    auto unread = call("search_application_path", json::object());
    ASSERT_FALSE(unread);
    // The missing key is reported as a plain string, before the search could give a categorised
    // error.
    EXPECT_EQ(unread.error(),
              "invalid args `processName` for command `search_application_path`: command "
              "search_application_path missing required key processName");
}

}  // namespace
}  // namespace velto::system::applications
