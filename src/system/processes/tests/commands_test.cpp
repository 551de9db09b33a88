/*
 * Calls get_running_processes the way the page does, by its name in the command set, over a fake
 * window list. The fixture registers the commands first, and call() then looks the entry up and
 * runs it with an empty argument object and the test's context.
 */
#include "system/processes/commands.hpp"

#include <gtest/gtest.h>

#include "command_context.hpp"

namespace velto::system::processes {
namespace {

class ProcessesCommandsTest : public ::testing::Test {
protected:
    ProcessesCommandsTest() { register_processes_commands(commands); }

    dispatch::Reply call(std::string_view name) {
        const dispatch::Entry* entry = commands.find(name);
        EXPECT_NE(entry, nullptr) << name;
        return entry->call(nlohmann::json::object(), ctx.context);
    }

    dispatch::CommandSet commands;
    velto::test::TestContext ctx;
};

TEST_F(ProcessesCommandsTest, TheRunningProcessesAreTheListedWindows) {
    auto& list = ctx.platform.window_list();
    list.set_executable(77, "/opt/commands-test/viewer");
    platform::TopLevelWindow w{
        .id = 0xBEEF, .title = "Viewer", .pid = 77, .x = 1, .y = 2, .width = 300, .height = 200, .mapped = true};
    // Differs from the first window in id and title only, so its absence from the reply is due to
    // the title.
    platform::TopLevelWindow tooltip = w;
    tooltip.id = 0xBEF0;
    tooltip.title = "Tooltip";
    list.set_windows({w, tooltip});
    auto reply = call("get_running_processes");
    ASSERT_TRUE(reply) << reply.error().dump();
    ASSERT_TRUE(reply->is_array());
    ASSERT_EQ(reply->size(), 1u);
    // The handle is padded to eight digits, and the name is the last part of the path given for
    // pid 77.
    EXPECT_EQ((*reply)[0]["hwnd"], "0x0000BEEF");
    EXPECT_EQ((*reply)[0]["processName"], "viewer");
}

TEST_F(ProcessesCommandsTest, ADesktopThatCannotBeListedGivesAnEmptyListNotAnError) {
    // Two ways of having no list: first the window list is there but refuses to be read, then the
    // platform has none at all. The page gets a successful reply with an empty array both times.
    ctx.platform.window_list().refuse("cannot open the X display \":9\"");
    auto reply = call("get_running_processes");
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, nlohmann::ordered_json::array());
    ctx.platform.platform.window_list.reset();
    auto none = call("get_running_processes");
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, nlohmann::ordered_json::array());
}

}  // namespace
}  // namespace velto::system::processes
