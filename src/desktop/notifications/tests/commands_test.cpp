// The notification commands through the dispatcher, over the fake platform.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <future>

#include "command_context.hpp"
#include "desktop/notifications/commands.hpp"
#include "dispatch/dispatcher.hpp"
#include "temp_dir.hpp"

namespace velto::desktop::notifications {
namespace {

using dispatch::Reply;
using nlohmann::json;
using namespace std::chrono_literals;

class NotificationCommands : public ::testing::Test {
protected:
    // Runs after the members are built, so the commands enter the set when the dispatcher already
    // exists.
    NotificationCommands() { register_notification_commands(commands); }
    // Turns the callback style of the dispatcher into a plain call. The callback writes into the
    // local promise, so the function must not return before the reply has come.
    Reply call(std::string_view name, json args = json::object()) {
        std::promise<Reply> p;
        auto f = p.get_future();
        EXPECT_TRUE(dispatcher.dispatch(name, std::move(args), [&](Reply r) { p.set_value(std::move(r)); }));
        EXPECT_EQ(f.wait_for(10s), std::future_status::ready);
        return f.get();
    }
    dispatch::CommandSet commands;
    test::TestContext fixture;
    // Declared last because it is built from the two members above it.
    dispatch::Dispatcher dispatcher{commands, fixture.context};
};

TEST_F(NotificationCommands, DisplayAnswersTheResultAndABadRecordIsTheArgumentError) {
    auto r = call("display_notification", {{"params", {{"title", "Done"}, {"messages", {"ok"}}}}});
    ASSERT_TRUE(r.has_value()) << r.error().dump();
    // Comparing the dumped text rather than the values also pins the order of the keys. The id
    // ends in the process id, which the test can foretell because the command runs in the same
    // process.
    EXPECT_EQ(r->dump(), R"({"success":true,"message":"Toast notification displayed successfully",)"
                         R"("action_performed":"Displayed toast notification: Done","notification_id":"toast_)" +
                             std::to_string(::getpid()) + R"("})");
    ASSERT_EQ(fixture.platform.notifications().shown().size(), 1u);
    EXPECT_EQ(fixture.platform.notifications().shown()[0].body, "ok");

    // -1 does not fit an unsigned number, and the strict reading rejects the whole record before
    // anything is shown; the count below stays at the 1 from the first call.
    auto bad = call("display_notification", {{"params", {{"minutes", -1}}}});
    ASSERT_FALSE(bad.has_value());
    EXPECT_NE(bad.error().dump().find("invalid args `params` for command `display_notification`"), std::string::npos)
        << bad.error().dump();
    EXPECT_EQ(fixture.platform.notifications().shown().size(), 1u);  // nothing shown for it
}

TEST_F(NotificationCommands, DisplayFailsWithACommandErrorWhenNothingCanBeShown) {
    fixture.platform.notifications().refuse_notifications("no service");
    fixture.platform.notifications().refuse_message_boxes("no display");
    // An empty object is a valid record, so the error can only come from the showing and not from
    // the arguments.
    auto r = call("display_notification", {{"params", json::object()}});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error()["message"],
              "All notification methods failed. Toast: Failed to show toast notification: no service | Fallback: "
              "Failed to show message box: no display");
    EXPECT_TRUE(r.error().contains("category"));
}

TEST_F(NotificationCommands, PreviewPlaysTheThemeSoundOrTheBellAndSilentPlaysNothing) {
    EXPECT_EQ(call("preview_notification_sound", {{"soundType", "silent"}}).value(), "Silent sound - no preview");
    // "call2" is played as a theme sound and "beep" as the bell. The silent request before them
    // must leave no trace, hence two recorded calls for three requests.
    EXPECT_EQ(call("preview_notification_sound", {{"soundType", "call2"}}).value(), "Sound call2 played successfully");
    EXPECT_EQ(call("preview_notification_sound", {{"soundType", "beep"}}).value(), "Sound beep played successfully");
    EXPECT_EQ(fixture.platform.sound().calls(), (std::vector<std::string>{"theme phone-incoming-call", "bell"}));

    fixture.platform.sound().refuse_theme_sounds("no server");
    fixture.platform.sound().refuse_bell("no display");
    // With both ways refused, the answer carries the bell's reason, "no display", and not the
    // theme's "no server".
    auto r = call("preview_notification_sound", {{"soundType", "alarm"}});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error()["message"], "Failed to play sound: no display");
}

TEST_F(NotificationCommands, ImagePreviewAndUserFilesAnswerThroughTheDispatcher) {
    test::TempDir dir;
    // The six header bytes are enough for a preview: they encode to eight base64 characters
    // without padding.
    std::ofstream(dir / "a.gif", std::ios::binary) << "GIF89a";
    EXPECT_EQ(call("load_notification_image_preview", {{"imagePath", (dir / "a.gif").string()}}).value(),
              "data:image/gif;base64,R0lGODlh");
    // This file is never created, yet the answer is about the format, so the format is judged
    // before a missing file is noticed.
    auto bad = call("load_notification_image_preview", {{"imagePath", (dir / "a.tiff").string()}});
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error()["message"], "Le format de l'image sélectionnée n'est pas pris en charge");

    // Only the shape is checked, since the entries depend on the machine the test runs on.
    EXPECT_TRUE(call("find_user_files").value().is_array());
}

}  // namespace
}  // namespace velto::desktop::notifications
