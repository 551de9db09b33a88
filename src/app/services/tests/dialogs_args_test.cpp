// Bad arguments are refused before any window is made, so these need no display.
#include <gtest/gtest.h>

#include "app/services/dialogs.hpp"

using nlohmann::json;

// Runs dialog_call over a table of malformed requests and checks that each one comes back as an
// error whose JSON value is a text. A row holds the operation, its arguments and a fragment to be
// found in that text, so the wording around the fragment may change freely. Nothing here sets up a
// display, so the arguments have to be checked before a widget is made.
TEST(DialogArguments, AreRefusedWithATextThatNamesTheFault) {
    const std::vector<std::tuple<const char*, json, const char*>> cases = {
        {"message", json::object(), "Missing dialog argument `message`"},
        {"confirm", {{"message", 3}}, "Invalid dialog argument `message`: expected a text"},
        {"ask", {{"message", "m"}, {"title", true}}, "Invalid dialog argument `title`: expected a text"},
        {"ask", {{"message", "m"}, {"kind", "fatal"}}, "Invalid dialog kind: fatal"},
        {"confirm", {{"message", "m"}, {"okLabel", 1}}, "Invalid dialog argument `okLabel`"},
        {"confirm", {{"message", "m"}, {"cancelLabel", json::array()}}, "Invalid dialog argument `cancelLabel`"},
        {"open", {{"multiple", "yes"}}, "Invalid dialog argument `multiple`: expected a boolean"},
        {"open", {{"directory", 1}}, "Invalid dialog argument `directory`"},
        {"open", {{"filters", "png"}}, "Invalid dialog argument `filters`: expected a list"},
        {"open", {{"filters", {{{"name", "Images"}}}}}, "each filter needs a text `name` and a list `extensions`"},
        {"save", {{"filters", {{{"name", "Images"}, {"extensions", {1}}}}}}, "extensions must be texts"},
        {"save", {{"defaultPath", 5}}, "Invalid dialog argument `defaultPath`"},
        {"save", {{"contents", json::object()}}, "Invalid dialog argument `contents`: expected a text"},
        {"pick_color", json::object(), "Unknown dialog operation: pick_color"},
    };
    for (const auto& [op, args, text] : cases) {
        SCOPED_TRACE(std::string(op) + " " + args.dump());
        auto r = velto::app::services::dialog_call(op, args, nullptr);
        // These two must stop the test, not just record a failure: error() may only be read when
        // there is no value, and get<std::string>() throws on JSON that is not a string.
        ASSERT_FALSE(r.has_value());
        ASSERT_TRUE(r.error().is_string());
        EXPECT_NE(r.error().get<std::string>().find(text), std::string::npos) << r.error().dump();
    }
}
