/*
 * Puts single graph checks to a fake platform and pins the exact text each gives back. The fixture
 * wraps a check type and its JSON parameters in a node, hands it to run_check and folds success
 * and error into one string, so both outcomes are compared the same way. A test first sets the
 * state the check will read, such as the fake's volume, mute flag or clipboard, or a temporary
 * file, and then asks. The last test stands apart and covers how a submode parameter takes the
 * place of a node's mode.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "graph/checks.hpp"
#include "platform/fake/fake_platform.hpp"
#include "temp_dir.hpp"

namespace velto::graph {
namespace {

using nlohmann::json;

// A comparison that does not hold comes back as an error whose text starts like this. A device
// that cannot be reached gives a different start, which the mute test relies on to tell the two
// apart.
const std::string kNotHeld = "System Error: Failed to initialize input system: ";

class ChecksTest : public ::testing::Test {
protected:
    // The check's answer: its success text, or its error's display text.
    std::string answer(const std::string& type, json params) {
        GraphNode node{"n", type, std::move(params), true, std::nullopt};
        auto r = run_check(node, runtime, &fake.platform);
        return r ? r->message : r.error().to_string();
    }

    platform::fake::FakePlatform fake;
    MacroGraph empty;
    // Built from empty, so it must stay declared after it: members are initialised in declaration
    // order. The pair is the global variable g, read by the variable test.
    GraphRuntime runtime{empty, {{"g", "12"}}};
};

TEST_F(ChecksTest, VolumeAndMuteReadTheDefaultDevice) {
    // The level is a fraction while the checks work in whole percent, so 0.35 is compared and
    // reported as 35.
    fake.audio().level = 0.35;
    // The last row also shows that equals is the operator when none is given.
    const std::pair<json, std::string> cases[] = {
        {{{"operator", "greaterThan"}, {"value", 30}},
         "System volume comparison succeeded (current: 35, expected: greaterThan 30)"},
        {{{"operator", "contains"}, {"value", 5}}, "System volume comparison succeeded (current: 35, expected: contains 5)"},
        // A value that is not an integer counts as 0.
        {{{"operator", "equals"}, {"value", "35"}},
         kNotHeld + "La comparaison du volume système a échoué (valeur actuelle: 35, attendu: equals 0)"},
        {{{"value", 35.0}}, kNotHeld + "La comparaison du volume système a échoué (valeur actuelle: 35, attendu: equals 0)"},
    };
    for (const auto& [params, text] : cases) EXPECT_EQ(answer("compare_system_volume", params), text);
    // Through the grouped kind, without a mode.
    EXPECT_EQ(answer("compare_system", {{"operator", "lessThan"}, {"value", 36}}),
              "System volume comparison succeeded (current: 35, expected: lessThan 36)");

    EXPECT_EQ(answer("compare_audio_muted", {{"value", true}}), kNotHeld + "Le son n'est pas actuellement coupé");
    fake.audio().is_muted = true;
    // No value is given here, so the check expects muted.
    EXPECT_EQ(answer("compare_system", {{"mode", "muted"}}), "Audio muted comparison succeeded");
    // The flag stays true, so the failure below comes from the query itself and not from the
    // comparison.
    fake.audio().unreachable = "Failed to get default audio endpoint";
    EXPECT_EQ(answer("compare_audio_muted", json::object()),
              "System Error: Failed to execute system command 'get_mute_native': Failed to get default audio endpoint");
}

TEST_F(ChecksTest, ClipboardAndFileChecks) {
    // Text made of white space alone does not satisfy the check's defaults.
    ASSERT_TRUE(fake.platform.clipboard->set_text(" \n\t "));
    EXPECT_EQ(answer("compare_clipboard", json::object()), kNotHeld + "La comparaison du presse-papiers a échoué");
    ASSERT_TRUE(fake.platform.clipboard->set_text("xxabcxx"));
    EXPECT_EQ(answer("compare_clipboard", json::object()), "Clipboard comparison succeeded");
    const std::pair<json, bool> compare[] = {
        {{{"mode", "contains"}, {"value", "abc"}}, true},
        {{{"mode", "contains"}, {"value", "ABC"}}, false},
        {{{"mode", "battery"}}, true},  // any other mode compares; the defaults always hold
    };
    for (const auto& [params, held] : compare)
        EXPECT_EQ(answer("compare_clipboard", params) == "Clipboard comparison succeeded", held) << params.dump();
    // In the grouped kind mode already names the check, so the clipboard's own mode travels as
    // clipboardMode.
    EXPECT_EQ(answer("compare_system", {{"mode", "clipboard"}, {"clipboardMode", "contains"}, {"value", "zz"}}),
              kNotHeld + "La comparaison du presse-papiers a échoué");

    test::TempDir dir;
    { std::ofstream(dir / "f.txt") << "x"; }
    // A folder satisfies the check just as a file does.
    for (const std::string& path : {dir.path().string(), (dir / "f.txt").string()})
        EXPECT_EQ(answer("compare_file_exists", {{"path", path}}), "File exists comparison succeeded (" + path + ")");
    const std::string missing = (dir / "missing").string();
    EXPECT_EQ(answer("compare_system", {{"mode", "file"}, {"path", missing}}),
              kNotHeld + "Le fichier ou dossier '" + missing + "' n'existe pas");
    EXPECT_EQ(answer("compare_file_exists", json::object()), kNotHeld + "Le fichier ou dossier '' n'existe pas");
}

TEST_F(ChecksTest, DateChecksReadTheLocalClock) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_wday counts from Sunday as 0, the check's days from Monday as 0: Sunday 0 becomes 6,
    // Monday 1 becomes 0.
    const int today = (local.tm_wday + 6) % 7;
    const std::string held = "Date/time comparison succeeded";
    EXPECT_EQ(answer("compare_datetime", {{"mode", "weekday"}, {"days", {today}}}), held);
    EXPECT_NE(answer("compare_datetime", {{"mode", "weekday"}, {"days", {(today + 1) % 7}}}), held);
    // A day given as text does not match, even with the right digit.
    EXPECT_NE(answer("compare_datetime", {{"mode", "weekday"}, {"days", {std::to_string(today)}}}), held);
    EXPECT_EQ(answer("compare_system", {{"mode", "datetime"}, {"datetimeMode", "weekday"}, {"days", {today}}}), held);
    // The hour is between 0 and 23 whatever the time.
    EXPECT_EQ(answer("compare_datetime", {{"operator", "greaterThan"}, {"value", -1}}), held);
    EXPECT_EQ(answer("compare_datetime", {{"operator", "lessThan"}, {"value", 0}}),
              kNotHeld + "La comparaison de date/heure a échoué");
}

TEST_F(ChecksTest, VariableAndKeyChecks) {
    // The operands are compared as numbers although both are text: 12 is greater than 9, while
    // "12" sorts before "9".
    EXPECT_EQ(
        answer("compare_variable", {{"scope", "global"}, {"variableId", "g"}, {"operator", "greaterThan"}, {"value", "9"}}),
        "Variable comparison succeeded (current: 12, expected: greaterThan 9)");
    EXPECT_EQ(answer("compare_key_pressed", json::object()),
              kNotHeld + "La combinaison de touches '' n'est pas actuellement maintenue");
}

TEST(SubmodeTest, TheSubmodeReplacesTheModeOnlyWhenGiven) {
    GraphNode node{"n", "compare_system", {{"mode", "battery"}, {"batteryMode", 3}}, true, std::nullopt};
    // The submode is copied as it is, so a number replaces the text.
    EXPECT_EQ(with_remapped_submode(node, "batteryMode").parameters["mode"], 3);
    EXPECT_EQ(with_remapped_submode(node, "clipboardMode").parameters["mode"], "battery");
    // The rewrite is made on a copy; the node passed in keeps its mode.
    EXPECT_EQ(node.parameters["mode"], "battery");
}

}  // namespace
}  // namespace velto::graph
