// A macro's notification action shows the notification the display command would.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "actions/arms.hpp"
#include "engine/catalogue.hpp"
#include "engine/context.hpp"
#include "platform/fake/fake_platform.hpp"

namespace velto::actions::desktop {
namespace {

using nlohmann::json;

engine::MacroAction action(const char* type, json params) {
    engine::MacroAction a;
    a.id = "n";
    a.action_type = type;
    a.parameters = std::move(params);
    return a;
}

// The catalogue is declared below the constructor but is built before its body runs, so the arms
// can be attached there. Each run gets a new context that borrows the catalogue and the fake
// platform.
struct Arms {
    Arms() { attach_action_arms(catalogue); }
    engine::ActionResult run(const engine::MacroAction& a) {
        engine::RunContext ctx{catalogue};
        ctx.platform = &fake.platform;
        return catalogue.dispatch(a, ctx);
    }
    engine::Catalogue catalogue;
    platform::fake::FakePlatform fake;
};

TEST(NotificationArm, EveryTypeNameShowsTheConvertedNotificationWithoutAClickAction) {
    for (const char* type : {"notification", "notification_category", "show-message", "show_message"}) {
        // A new fixture for each type name, so the count of shown notifications starts at zero and
        // must be exactly one.
        Arms arms;
        // The parameters probe the lenient conversion: the number 3 among the messages is dropped,
        // leaving "done\nok", the infinite duration becomes a timeout of 0, and the launch text is
        // given only to prove that it sets no click action.
        auto r = arms.run(action(type, {{"title", "Build"},
                                        {"messages", {"done", 3, "ok"}},
                                        {"durationType", "infinite"},
                                        {"soundPath", "alarm"},
                                        {"launch", "macro-execution:1"}}));
        ASSERT_TRUE(r.has_value()) << type << ": " << r.error().to_string();
        EXPECT_EQ(r->message, "Toast notification displayed successfully");
        EXPECT_EQ(r->action, core::ActionType::Notification);
        auto shown = arms.fake.notifications().shown();
        ASSERT_EQ(shown.size(), 1u) << type;
        EXPECT_EQ(shown[0].summary, "Build");
        EXPECT_EQ(shown[0].body, "done\nok");
        EXPECT_EQ(shown[0].expire_timeout_ms, 0);
        EXPECT_EQ(shown[0].sound_name, "alarm-clock-elapsed");
        EXPECT_FALSE(shown[0].on_default);  // a macro never sets a launch
    }
}

// The refusals add up on one fixture: with the service refusing, the message box answers for it;
// once the box refuses too, the error carries both reasons, the toast's first.
TEST(NotificationArm, TheFallbackBoxAnswersItsOwnMessageAndAFailureIsTheArmsError) {
    Arms arms;
    arms.fake.notifications().refuse_notifications("no service");
    auto boxed = arms.run(action("notification", {{"title", "T"}}));
    ASSERT_TRUE(boxed.has_value());
    EXPECT_EQ(boxed->message, "Fallback notification displayed successfully!");

    // The notification refusal set above still holds, so now both ways of showing fail.
    arms.fake.notifications().refuse_message_boxes("no display");
    auto failed = arms.run(action("notification", {{"title", "T"}}));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().to_string(),
              "System Error: Failed to initialize input system: Notification execution failed: All notification methods "
              "failed. Toast: Failed to show toast notification: no service | Fallback: Failed to show message box: no "
              "display");
}

}  // namespace
}  // namespace velto::actions::desktop
