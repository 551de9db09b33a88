/*
 * Drives convert_to_notification_parameters through a table of JSON inputs, each with the record
 * it should give, and checks describe against one literal text. The table compares whole records,
 * so a case fails both when a field is missed and when one is filled that should have stayed
 * empty. describe also words the table's failure messages.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "desktop/notifications/notification_params.hpp"

namespace velto::desktop::notifications {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

TEST(NotificationParams, EveryFieldIsReadLeniently) {
    struct Case {
        const char* name;
        json params;
        NotificationParameters expected;
    };
    NotificationParameters none;
    // Starts from a default record and applies the case's change, so a case spells out just the
    // fields its input should fill.
    auto with = [](auto change) {
        NotificationParameters p;
        change(p);
        return p;
    };
    // Input of the wrong type counts as absent and raises no error: -1 and 1.5 leave the counts
    // empty. Size is treated differently: 4294967297 is 2^32 + 1, so its low 32 bits give 1.
    const std::vector<Case> cases = {
        {"nothing", json::object(), none},
        {"the texts of the list, in order", {{"messages", json::array({"a", 1, "b"})}}, with([](auto& p) {
             p.messages = Strings{"a", "b"};
         })},
        {"an empty list", {{"messages", json::array()}}, none},
        {"a list without texts", {{"messages", json::array({1, nullptr})}}, none},
        {"a list that is not one", {{"messages", "hello"}}, none},
        {"the editor's single message", {{"messageText", "hello"}}, with([](auto& p) { p.messages = Strings{"hello"}; })},
        {"the list before the single message", {{"messages", json::array({"a"})}, {"messageText", "b"}}, with([](auto& p) {
             p.messages = Strings{"a"};
         })},
        {"the single message when the list gives none",
         {{"messages", json::array()}, {"messageText", "b"}},
         with([](auto& p) { p.messages = Strings{"b"}; })},
        {"a single message that is not text", {{"messageText", 4}}, none},
        {"the first usable duration", {{"duration_type", 5}, {"durationType", "long"}}, with([](auto& p) {
             // The number 5 under duration_type is not text, so the value under durationType is
             // taken.
             p.duration_type = "long";
         })},
        {"snake_case first", {{"duration_type", "short"}, {"durationType", "long"}}, with([](auto& p) {
             p.duration_type = "short";
         })},
        {"counts", {{"minutes", 2}, {"seconds", 30}}, with([](auto& p) {
             p.minutes = 2u;
             p.seconds = 30u;
         })},
        {"counts that are not", {{"minutes", -1}, {"seconds", 1.5}}, none},
        {"a count above 32 bits keeps its low bits", {{"seconds", 4294967297LL}}, with([](auto& p) { p.seconds = 1u; })},
        {"paths", {{"imagePath", "/a.png"}, {"sound_path", 3}, {"soundPath", "bell"}}, with([](auto& p) {
             p.image_path = "/a.png";
             p.sound_path = "bell";
         })},
        {"title", {{"title", "Hi"}}, with([](auto& p) { p.title = "Hi"; })},
        {"a title that is not text", {{"title", json::array({"Hi"})}}, none},
        {"no launch, ever", {{"launch", "x"}}, none},
    };
    for (const auto& c : cases) {
        // All cases share one expectation, so the trace is what names the failing one.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert_to_notification_parameters(c.params), c.expected)
            << describe(convert_to_notification_parameters(c.params));
    }
}

TEST(NotificationParams, TheRenderingNamesTheRecordAndItsFields) {
    auto p = convert_to_notification_parameters({{"title", "Hi"}, {"messages", json::array({"a"})}});
    // Pins the exact text: fields in fixed order, unset ones as None, and a set text in quotes
    // without any wrapper.
    EXPECT_EQ(describe(p),
              "NotificationParameters { title: \"Hi\", messages: [\"a\"], duration_type: None, minutes: "
              "None, seconds: None, image_path: None, sound_path: None, launch: None }");
}

}  // namespace
}  // namespace velto::desktop::notifications
