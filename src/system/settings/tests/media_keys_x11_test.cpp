// The media-key route against a real display: with no sound server and no backlight, the
// settings action presses the desktop's media keys through XTest.

#include <gtest/gtest.h>

// The settings header first: Xlib's macros (KeyPress) would clash with its names.
#include "system/settings/settings.hpp"

#include "actions/sound/tests/sound_env.hpp"
#include "key_recorder.hpp"
#include "platform/linux/pulse_audio.hpp"
#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/xtest_keyboard.hpp"
#include "private_desktop.hpp"
#include "temp_dir.hpp"

namespace velto::system::settings {
namespace {

TEST(MediaKeysX11Test, WithoutAServerMuteAndBrightnessPressTheirKeys) {
    test::PrivateDesktop desktop;
    platform::linux::x11::init_threads();
    platform::linux::x11::install_error_handler();
    test::TempDir dir;
    actions::sound::test::silence_sound(dir.path());

    test::KeyRecorder recorder;
    auto keyboard = platform::linux::x11::create_xtest_keyboard();
    auto audio = platform::linux::create_pulse_audio();
    SettingsHands hands{audio.get(), nullptr, keyboard.get(), [](std::uint32_t) {}};

    ASSERT_TRUE(execute_system_setting({"sound", "mute", {}, {}}, hands));
    const auto& muted = recorder.wait_for(2);
    ASSERT_EQ(muted.size(), 2u);
    EXPECT_TRUE(muted[0].down);
    EXPECT_FALSE(muted[1].down);
    EXPECT_EQ(recorder.keysym_of(muted[0].keycode), kMuteKey);

    recorder.clear();
    // Ten steps down to the bottom, then two up for 20%.
    ASSERT_TRUE(execute_system_setting({"brightness", "set", {}, 20}, hands));
    const auto& steps = recorder.wait_for(24);
    ASSERT_EQ(steps.size(), 24u);
    EXPECT_EQ(recorder.keysym_of(steps[0].keycode), kBrightnessDownKey);
    EXPECT_EQ(recorder.keysym_of(steps[23].keycode), kBrightnessUpKey);
    EXPECT_EQ(recorder.keys_down(), std::vector<unsigned>{});
}

}  // namespace
}  // namespace velto::system::settings
