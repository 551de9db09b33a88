// Showing a notification over the fake platform: what the service is handed for each
// record, the click back to the main window, and the message box when no service takes it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "desktop/notifications/display.hpp"
#include "fake_app.hpp"
#include "platform/fake/fake_notifications.hpp"
#include "temp_dir.hpp"

namespace velto::desktop::notifications {
namespace {

using nlohmann::json;
using platform::fake::FakeNotifications;

// Notification ids are "toast_" or "fallback_" followed by this number.
const std::string kPid = std::to_string(::getpid());

NotificationParameters read(const json& v) {
    auto p = read_notification_parameters(v);
    // The error is only evaluated when the check fails, which matters because reading it from a
    // result that holds a value is not allowed. The empty record returned afterwards lets the test
    // run on to its end.
    EXPECT_TRUE(p.has_value()) << p.error();
    return p.value_or(NotificationParameters{});
}

TEST(ShowNotification, TheServiceIsHandedTheTitleBodyDurationAndSoundOfTheRecord) {
    // A record and what the service must be handed for it. The sound has two outcomes, a theme
    // name or suppression, and both stay unset when the record names no sound.
    struct Case {
        json params;
        std::string summary;
        std::string body;
        std::int32_t expire;
        std::optional<std::string> sound;
        bool suppress;
    };
    // Duration and sound words are matched exactly: "Medium" and "long" get the default 5000, and
    // "SILENT" is no silence but an unknown name, which gives "message". A missing title becomes
    // "Notification" while an empty one stays empty. Messages are joined by a line break and empty
    // ones are kept, so "a", "", "b" gives "a\n\nb".
    const std::vector<Case> cases{
        {json::object(), "Notification", "", 5000, std::nullopt, false},
        {{{"title", ""}}, "", "", 5000, std::nullopt, false},
        {{{"messages", {"a", "", "b"}}}, "Notification", "a\n\nb", 5000, std::nullopt, false},
        {{{"messages", {""}}}, "Notification", "", 5000, std::nullopt, false},
        {{{"duration_type", "medium"}}, "Notification", "", 25000, std::nullopt, false},
        {{{"duration_type", "Medium"}}, "Notification", "", 5000, std::nullopt, false},
        {{{"duration_type", "long"}}, "Notification", "", 5000, std::nullopt, false},
        {{{"duration_type", "infinite"}}, "Notification", "", 0, std::nullopt, false},
        {{{"sound_path", "silent"}}, "Notification", "", 5000, std::nullopt, true},
        {{{"sound_path", "SILENT"}}, "Notification", "", 5000, "message", false},
        {{{"sound_path", "alarm2"}}, "Notification", "", 5000, "alarm-clock-elapsed", false},
        {{{"sound_path", "call"}}, "Notification", "", 5000, "phone-incoming-call", false},
        {{{"sound_path", ""}}, "Notification", "", 5000, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // A new fake for each case, so the single notification found below belongs to this record.
        FakeNotifications service;
        ActivationSlot slot;
        auto r = show_notification(read(c.params), &service, slot);
        ASSERT_TRUE(r.has_value()) << c.params.dump();
        EXPECT_EQ(*r, (NotificationResult{true, "Toast notification displayed successfully",
                                          "Displayed toast notification: " + c.summary, "toast_" + kPid}));
        // Kept in a local so that n can refer into it for the checks that follow.
        const auto shown = service.shown();
        ASSERT_EQ(shown.size(), 1u);
        const auto& n = shown[0];
        EXPECT_EQ(n.summary, c.summary) << c.params.dump();
        EXPECT_EQ(n.body, c.body) << c.params.dump();
        EXPECT_EQ(n.expire_timeout_ms, c.expire) << c.params.dump();
        EXPECT_EQ(n.sound_name, c.sound) << c.params.dump();
        EXPECT_EQ(n.suppress_sound, c.suppress) << c.params.dump();
        // None of the records names a picture or a launch text, so neither may turn up.
        EXPECT_FALSE(n.image_uri) << c.params.dump();
        EXPECT_FALSE(n.on_default) << c.params.dump();
        EXPECT_TRUE(service.boxes().empty());
    }
}

TEST(ShowNotification, MarkupIsEscapedOnlyInTheMarkupBody) {
    // The service is handed the body in both forms and picks one by its capabilities. This test
    // pins both, with each of the five escaped characters in the input.
    FakeNotifications service;
    ActivationSlot slot;
    ASSERT_TRUE(show_notification(read({{"title", "R&D <1>"}, {"messages", {"a<b> & \"c\" 'd'"}}}), &service, slot));
    const auto n = service.shown().at(0);
    EXPECT_EQ(n.summary, "R&D <1>");  // summaries are plain text to every service
    EXPECT_EQ(n.body, "a<b> & \"c\" 'd'");
    EXPECT_EQ(n.body_markup, "a&lt;b&gt; &amp; &quot;c&quot; &#39;d&#39;");
}

TEST(HtmlEscape, TheAmpersandGoesFirstSoNoEntityIsEscapedTwice) {
    EXPECT_EQ(html_escape("R&D <1>"), "R&amp;D &lt;1&gt;");
    // Text that already looks like an entity is escaped as well, so the reader sees the characters
    // that were written.
    EXPECT_EQ(html_escape("&lt;"), "&amp;lt;");
    EXPECT_EQ(html_escape("say \"hi\" it's"), "say &quot;hi&quot; it&#39;s");
    EXPECT_EQ(html_escape(""), "");
}

TEST(ShowNotification, AClickOnANotificationWithALaunchShowsTheMainWindowThenTellsThePage) {
    test::FakeApp app;
    std::vector<std::string> order;
    ActivationSlot slot;
    // Both counts are compared before the click is noted: on the first click 0 and 0, on the
    // second 1 and 1. An emit that came first would make it 1 and 0.
    ASSERT_TRUE(slot.register_handle({&app, [&] {
                                          // The page hears of it only once the window is up.
                                          EXPECT_EQ(app.events().size(), order.size());
                                          order.push_back("show");
                                      }}));
    FakeNotifications service;
    ASSERT_TRUE(show_notification(read({{"launch", "macro-execution:42"}}), &service, slot));
    // The fake numbers its notifications from 1 and runs the stored click callback on this thread,
    // so the results can be checked at once.
    ASSERT_TRUE(service.activate(1));
    ASSERT_TRUE(service.activate(1));  // any number of times
    EXPECT_EQ(order, (std::vector<std::string>{"show", "show"}));
    ASSERT_EQ(app.events().size(), 2u);
    EXPECT_EQ(app.events()[0].target, "");
    EXPECT_EQ(app.events()[0].event, "notification-activated");
    EXPECT_EQ(app.events()[0].payload, "macro-execution:42");

    // A failed emit is ignored: the window is up already.
    app.set_fail_emit(true);
    // The third "show" proves that the callback ran, and the test also fails if the refused emit
    // throws out of it.
    EXPECT_TRUE(service.activate(1));
    EXPECT_EQ(order.size(), 3u);
}

TEST(ShowNotification, NoLaunchOrNoRegisteredHandleMeansNoClickHandling) {
    test::FakeApp app;
    ActivationSlot registered;
    registered.register_handle({&app, [] {}});
    ActivationSlot empty;
    struct Case {
        json params;
        const ActivationSlot* slot;
    };
    // Click handling needs a launch text that is not empty and a registered handle. The first two
    // records lack the text, absent and then empty; the third has the text but meets an empty
    // slot.
    for (const auto& c : std::vector<Case>{
             {json::object(), &registered}, {{{"launch", ""}}, &registered}, {{{"launch", "macro-execution:1"}}, &empty}}) {
        FakeNotifications service;
        ASSERT_TRUE(show_notification(read(c.params), &service, *c.slot));
        EXPECT_FALSE(service.shown().at(0).on_default) << c.params.dump();
        // With no callback stored there is nothing to run, and the fake reports that as false.
        EXPECT_FALSE(service.activate(1));
    }
    EXPECT_TRUE(app.events().empty());
}

TEST(ActivationSlot, TheFirstHandleStays) {
    test::FakeApp first;
    test::FakeApp second;
    ActivationSlot slot;
    EXPECT_TRUE(slot.register_handle({&first, [] {}}));
    // The refusal is reported by the return value alone. The callback made afterwards must still
    // reach the first application, so a repeated registration cannot redirect clicks.
    EXPECT_FALSE(slot.register_handle({&second, [] {}}));
    (*slot.callback_for("x"))();
    EXPECT_EQ(first.events().size(), 1u);
    EXPECT_TRUE(second.events().empty());
}

TEST(ShowNotification, WithoutAServiceTheMessageBoxShowsTheBodyUnderTheTitle) {
    FakeNotifications service;
    service.refuse_notifications("no service");
    std::vector<std::string> ran_on_ui;
    // Stands in for the user interface thread and runs the work at once, so the box is recorded
    // before show_notification returns. The entry in ran_on_ui shows that the box went through the
    // runner and was not opened directly.
    service.set_ui_runner([&](const std::function<void()>& fn) {
        ran_on_ui.push_back("ui");
        fn();
    });
    ActivationSlot slot;
    // The empty title is a given title, so it is not replaced by "Notification": the caption is
    // empty and the result text ends after the colon and space.
    auto r = show_notification(read({{"title", ""}, {"messages", {"done", "really"}}}), &service, slot);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, (NotificationResult{true, "Fallback notification displayed successfully!",
                                      "Displayed fallback notification: ", "fallback_" + kPid}));
    EXPECT_EQ(service.boxes(), (std::vector<std::pair<std::string, std::string>>{{"", "done\nreally"}}));
    EXPECT_EQ(ran_on_ui.size(), 1u);
}

TEST(ShowNotification, WhenTheBoxFailsTooBothReasonsAreGiven) {
    FakeNotifications service;
    // The service is refused first and the box second; the error text names them in that order,
    // each with its own reason.
    service.refuse_notifications("no service");
    service.refuse_message_boxes("no display");
    ActivationSlot slot;
    auto r = show_notification(read({{"title", "T"}}), &service, slot);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(),
              "All notification methods failed. Toast: Failed to show toast notification: no service | Fallback: "
              "Failed to show message box: no display");
    // A null service has to end in an error too, without being dereferenced.
    EXPECT_FALSE(show_notification(read({{"title", "T"}}), nullptr, slot).has_value());
}

TEST(PictureLookUp, PathsBecomeFileUris) {
    EXPECT_EQ(to_file_uri("/pictures/logo.png"), "file:///pictures/logo.png");
    EXPECT_EQ(to_file_uri("C:\\Pictures\\logo.png"), "file:///C:/Pictures/logo.png");
    EXPECT_EQ(to_file_uri("file:///already/there.png"), "file:///already/there.png");
    EXPECT_EQ(to_file_uri("file:/"), "file:///file:/");
}

TEST(PictureLookUp, AbsolutePathsAreUsedWhenTheyExistAndRelativeNamesAreSought) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "home/Desktop");
    std::filesystem::create_directories(dir / "work");
    // logo.png lies on the Desktop alone, here.png in both places, so one name tests the search
    // and the other its order. There is no Downloads folder, which the search has to pass over.
    std::ofstream(dir / "home/Desktop/logo.png") << "x";
    std::ofstream(dir / "work/here.png") << "x";
    std::ofstream(dir / "home/Desktop/here.png") << "x";
    // The roots are passed in, so the result does not depend on the folder or the home of the user
    // running the tests.
    PictureRoots roots{(dir / "work").string(), (dir / "home").string()};

    const std::string abs = (dir / "home/Desktop/logo.png").string();
    EXPECT_EQ(look_up_picture(abs, roots), "file://" + abs);
    EXPECT_EQ(look_up_picture((dir / "missing.png").string(), roots), std::nullopt);
    // Not in the work folder and not in Downloads, so the last candidate, the Desktop, gives the
    // same URI as the absolute path.
    EXPECT_EQ(look_up_picture("logo.png", roots), "file://" + abs);
    // The current folder comes before the Desktop.
    EXPECT_EQ(look_up_picture("here.png", roots), "file://" + (dir / "work/here.png").string());
    EXPECT_EQ(look_up_picture("nowhere.png", roots), std::nullopt);
}

TEST(ShowNotification, AMissingPictureStillShowsTheNotificationWithoutIt) {
    test::TempDir dir;
    std::ofstream(dir / "logo.png") << "x";
    FakeNotifications service;
    ActivationSlot slot;
    // The picture is optional: a missing file and an empty path both leave the URI unset and the
    // call still succeeds. The picture that exists, between them, shows that the path is otherwise
    // used.
    ASSERT_TRUE(show_notification(read({{"image_path", (dir / "gone.png").string()}}), &service, slot));
    ASSERT_TRUE(show_notification(read({{"image_path", (dir / "logo.png").string()}}), &service, slot));
    ASSERT_TRUE(show_notification(read({{"image_path", ""}}), &service, slot));
    EXPECT_EQ(service.shown().at(0).image_uri, std::nullopt);
    EXPECT_EQ(service.shown().at(1).image_uri, "file://" + (dir / "logo.png").string());
    EXPECT_EQ(service.shown().at(2).image_uri, std::nullopt);
}

TEST(NotificationRecord, ReadsObjectsAndEightValueArraysAndRefusesWrongTypes) {
    // 4294967295 is the largest value a 32-bit unsigned field holds, and a given 0 must be kept
    // apart from an absent value. The unknown key "other" is ignored.
    auto full = read({{"title", "T"},
                      {"messages", {"a"}},
                      {"duration_type", "short"},
                      {"minutes", 4294967295u},
                      {"seconds", 0},
                      {"image_path", "i"},
                      {"sound_path", "s"},
                      {"launch", "l"},
                      {"other", 1}});
    // Filled by position, in the same order as the array form below, so moving a member of the
    // struct changes the meaning of this line.
    NotificationParameters expected{"T", std::vector<std::string>{"a"}, "short", 4294967295u, 0u, "i", "s", "l"};
    EXPECT_EQ(full, expected);
    EXPECT_EQ(read(json::array({"T", {"a"}, "short", 4294967295u, 0, "i", "s", "l"})), expected);
    EXPECT_EQ(read({{"title", nullptr}}), NotificationParameters{});

    // Numbers must be whole and in range: 4294967296 is one too many, and "3" is not converted. A
    // single wrong message fails the record instead of being left out, and so does an array of
    // nine values.
    for (const json& bad :
         {json{{"minutes", -1}}, json{{"seconds", 1.5}}, json{{"minutes", 4294967296u}}, json{{"minutes", "3"}},
          json{{"title", 3}}, json{{"messages", {"a", 1}}},
          json::array({"T", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}), json("text")})
        EXPECT_FALSE(read_notification_parameters(bad).has_value()) << bad.dump();
}

TEST(NotificationResult, IsWrittenWithItsKeysInOrder) {
    // An absent id is written as null and not left out, so the four keys are there in any case.
    EXPECT_EQ(to_json({true, "m", "a", std::nullopt}).dump(),
              R"({"success":true,"message":"m","action_performed":"a","notification_id":null})");
    // The log form puts texts in quotes, which sets the value "toast_1" apart from the bare words
    // around it.
    EXPECT_EQ(describe({true, "m", "a", "toast_1"}),
              "NotificationResult { success: true, message: \"m\", action_performed: \"a\", notification_id: \"toast_1\" }");
}

}  // namespace
}  // namespace velto::desktop::notifications
