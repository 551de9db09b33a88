// Volume and mute against a real PulseAudio server the test starts with a null sink, read
// back with pactl; and against a server that is not there or never answers.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "actions/sound/tests/sound_env.hpp"
#include "platform/audio.hpp"
#include "platform/linux/pulse_audio.hpp"
#include "system/settings/settings.hpp"
#include "temp_dir.hpp"

namespace velto::system::settings {
namespace {

using actions::sound::test::PulseServer;
using actions::sound::test::run_program;

// Runs pactl with the given arguments and returns its output. A failed run marks the test as
// failed but lets it go on with an empty text.
std::string pactl(std::vector<std::string> args) {
    args.insert(args.begin(), "pactl");
    auto out = run_program(args);
    if (!out) ADD_FAILURE() << "pactl failed";
    return out.value_or("");
}

// "Volume: front-left: 19661 /  30% / …" gives 30 (the first channel).
int sink_percent() {
    std::string text = pactl({"get-sink-volume", "@DEFAULT_SINK@"});
    auto slash = text.find('/');
    // When there is no slash, this search starts past the end and finds nothing either, so the
    // check below covers both.
    auto percent = text.find('%', slash);
    if (slash == std::string::npos || percent == std::string::npos) return -1;
    // The cut text still has its leading blanks, as in "  30", which stoi skips.
    return std::stoi(text.substr(slash + 1, percent - slash - 1));
}

bool sink_muted() { return pactl({"get-sink-mute", "@DEFAULT_SINK@"}).find("yes") != std::string::npos; }

// A server of its own for each test. The keyboard is null, so a change the server did not take
// could not be rescued by the media keys: the request would fail and the test with it.
class PulseSettingsTest : public ::testing::Test {
protected:
    // Declared first so that it is running before the audio client is made, and is stopped only
    // after the client is gone.
    PulseServer server;
    std::unique_ptr<platform::Audio> audio = platform::linux::create_pulse_audio();
    SettingsHands hands{audio.get(), nullptr, nullptr, [](std::uint32_t) {}};
};

TEST_F(PulseSettingsTest, SettingAndReadingTheVolumeGoThroughTheServer) {
    auto r = execute_system_setting({"sound", "set", {}, 30}, hands);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(sink_percent(), 30);
    EXPECT_EQ(get_windows_volume(hands), 30u);

    // Changed behind the client's back: the next reading must come from the server and not from
    // the last level set here.
    pactl({"set-sink-volume", "@DEFAULT_SINK@", "65%"});
    EXPECT_EQ(get_windows_volume(hands), 65u);
}

TEST_F(PulseSettingsTest, AdjustingStartsFromTheDevicesLevel) {
    pactl({"set-sink-volume", "@DEFAULT_SINK@", "40%"});
    auto r = execute_system_setting({"sound", "adjust", -15, {}}, hands);
    ASSERT_TRUE(r) << r.error().to_string();
    // The 40 was set by pactl, so the message shows that the change started from the device: 40 -
    // 15 = 25.
    EXPECT_EQ(r->message, "Volume adjusted from 40% to 25%");
    EXPECT_EQ(sink_percent(), 25);
}

TEST_F(PulseSettingsTest, MuteReversesTheDevicesSwitch) {
    // The switch is reversed, not set, so the checks below hold only from a known unmuted start.
    ASSERT_FALSE(sink_muted());
    ASSERT_TRUE(execute_system_setting({"sound", "mute", {}, {}}, hands));
    EXPECT_TRUE(sink_muted());
    EXPECT_EQ(get_windows_muted(hands), true);
    ASSERT_TRUE(execute_system_setting({"sound", "mute", {}, {}}, hands));
    EXPECT_FALSE(sink_muted());
    EXPECT_EQ(get_windows_muted(hands), false);
}

// The same failure has two outcomes: the volume reading hides it behind 50, while the mute reading
// reports it.
TEST(NoPulseServerTest, NoServerReadsAsFiftyAndTheMuteReadingFails) {
    test::TempDir dir;
    actions::sound::test::silence_sound(dir.path());
    auto audio = platform::linux::create_pulse_audio();
    SettingsHands hands{audio.get(), nullptr, nullptr, [](std::uint32_t) {}};
    EXPECT_EQ(get_windows_volume(hands), 50u);
    auto muted = get_windows_muted(hands);
    ASSERT_FALSE(muted);
    EXPECT_EQ(muted.error().to_string(),
              "System Error: Failed to execute system command 'get_mute_native': Failed to get default audio endpoint");
}

TEST(NoPulseServerTest, AServerThatNeverAnswersIsGivenUpOn) {
    test::TempDir dir;
    const auto socket_path = dir.path() / "silent.sock";
    actions::sound::test::confine_sound_environment(dir.path(), socket_path);
    // Accepts connections and never says a word.
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path is cut to fit the fixed-size field and always ends with a zero byte.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // No accept is needed: the kernel completes connections into the waiting queue, so the client
    // connects and then waits for an answer that does not come.
    ASSERT_EQ(::listen(listener, 4), 0);

    // A short time limit keeps the test quick, since the client has to wait it out before giving
    // up.
    auto audio = platform::linux::create_pulse_audio(std::chrono::milliseconds(300));
    auto volume = audio->volume();
    ASSERT_FALSE(volume);
    // Running out of time reads the same as having no server at all, so callers handle one case.
    EXPECT_EQ(volume.error(), platform::kNoEndpoint);
    EXPECT_FALSE(audio->toggle_mute());
    ::close(listener);
}

}  // namespace
}  // namespace velto::system::settings
