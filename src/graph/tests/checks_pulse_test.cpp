// The volume and mute checks against a real PulseAudio server the test starts with a null
// sink, set from outside with pactl.

#include <gtest/gtest.h>

#include "actions/sound/tests/sound_env.hpp"
#include "graph/checks.hpp"
#include "platform/linux/pulse_audio.hpp"
#include "platform/platform.hpp"

namespace velto::graph {
namespace {

using actions::sound::test::PulseServer;
using actions::sound::test::run_program;
using nlohmann::json;

// Sets the default sink's level or mute switch through the pactl program, then runs a check node
// and compares its whole answer text. The value thus passes through the sound server and the
// platform's audio object before the check sees it. A test sets the sink before it asks, since the
// answer gives the state at that moment.
const std::string kNotHeld = "System Error: Failed to initialize input system: ";

// ASSERT_TRUE returns from this helper only: a pactl that fails marks the test as failed, but the
// test body goes on.
void pactl(std::vector<std::string> args) {
    args.insert(args.begin(), "pactl");
    ASSERT_TRUE(run_program(args).has_value()) << "pactl " << args[1] << " failed";
}

class PulseChecksTest : public ::testing::Test {
protected:
    PulseChecksTest() { platform.audio = platform::linux::create_pulse_audio(); }

    std::string answer(const std::string& type, json params) {
        GraphNode node{"n", type, std::move(params), true, std::nullopt};
        auto r = run_check(node, runtime, &platform);
        return r ? r->message : r.error().to_string();
    }

    // Declared before the platform, so it is constructed first and destroyed last, outliving the
    // audio object.
    PulseServer server;
    platform::Platform platform;
    MacroGraph empty;
    GraphRuntime runtime{empty, {}};
};

TEST_F(PulseChecksTest, VolumeCheckReadsTheDefaultSinksLevel) {
    pactl({"set-sink-volume", "@DEFAULT_SINK@", "42%"});
    EXPECT_EQ(answer("compare_system_volume", {{"operator", "equals"}, {"value", 42}}),
              "System volume comparison succeeded (current: 42, expected: equals 42)");
    pactl({"set-sink-volume", "@DEFAULT_SINK@", "7%"});
    // Without a mode, compare_system tests the volume. 7 and 10 compare as numbers; as bytes "7"
    // would be the greater and the check would hold.
    EXPECT_EQ(answer("compare_system", {{"operator", "greaterThan"}, {"value", 10}}),
              kNotHeld + "La comparaison du volume système a échoué (valeur actuelle: 7, attendu: greaterThan 10)");
    // Above 100 % on the device reads as 100.
    pactl({"set-sink-volume", "@DEFAULT_SINK@", "130%"});
    EXPECT_EQ(answer("compare_system_volume", {{"operator", "equals"}, {"value", 100}}),
              "System volume comparison succeeded (current: 100, expected: equals 100)");
}

TEST_F(PulseChecksTest, MuteCheckFollowsTheSinksSwitch) {
    pactl({"set-sink-mute", "@DEFAULT_SINK@", "0"});
    EXPECT_EQ(answer("compare_audio_muted", json::object()), kNotHeld + "Le son n'est pas actuellement coupé");
    pactl({"set-sink-mute", "@DEFAULT_SINK@", "1"});
    EXPECT_EQ(answer("compare_system", {{"mode", "muted"}}), "Audio muted comparison succeeded");
}

}  // namespace
}  // namespace velto::graph
